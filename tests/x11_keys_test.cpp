// X key events, as a core-protocol client reads them, to physical key presses. The
// keyboard is built here like the X server's US map (key codes are the Linux input codes plus
// 8); no server is needed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/host/evdev_key_places.h"
#include "platform/host/x11/x11_key_input.h"
#include "platform/host/x11/x11_keyboard.h"
#include "tests/support/key_recorder.h"

namespace {

// Key codes of the server's US map.
enum Code : std::uint8_t {
  Escape = 9,
  Digit1 = 10,
  Minus = 20,
  Q = 24,
  Enter = 36,
  ControlL = 37,
  A = 38,
  D = 40,
  ShiftL = 50,
  X = 53,
  C = 54,
  AltL = 64,
  CapsLock = 66,
  F1 = 67,
  NumLock = 77,
  Keypad7 = 79,
  Keypad9 = 81,
  Keypad2 = 88,
  Keypad5 = 84,
  F11 = 95,
  KeypadEnter = 104,
  Home = 110,
  PageDown = 117,
  Pause = 127,
  ModeSwitch = 203,
};

// State bits of an event.
constexpr std::uint16_t Shift = 1, Lock = 2, Ctrl = 4, Mod1 = 8, Mod2 = 16, Mod5 = 128;

constexpr int PerKeycode = 4;

X11Keyboard UsKeyboard() {
  std::vector<Keysym> map(PerKeycode * 248, 0);
  auto set = [&](std::uint8_t code, std::vector<Keysym> symbols) {
    for (std::size_t i = 0; i < symbols.size(); ++i) map[(code - 8) * PerKeycode + i] = symbols[i];
  };
  set(Escape, {0xff1b});
  set(Digit1, {'1', '!'});
  set(Minus, {'-', '_'});
  // Group 2 (with Mode_switch) puts '@' on Q.
  set(Q, {'q', 'Q', '@', 0});
  set(Enter, {0xff0d});
  set(ControlL, {0xffe3});
  set(A, {'a', 'A'});
  set(D, {'d'});  // a lone letter stands for its small and capital
  set(ShiftL, {0xffe1});
  set(X, {'x', 'X'});
  set(C, {'c', 'C'});
  set(AltL, {0xffe9, 0xffe7});
  set(CapsLock, {0xffe5});
  set(F1, {0xffbe});
  set(NumLock, {0xff7f});
  set(Keypad7, {0xff95, 0xffb7});  // KP_Home, KP_7
  set(Keypad5, {0xff9d, 0xffb5});  // KP_Begin, KP_5
  set(Keypad9, {0xff9a, 0xffb9});  // KP_Prior, KP_9
  set(Keypad2, {0xff99, 0xffb2});  // KP_Down, KP_2
  set(F11, {0xffc8});
  set(KeypadEnter, {0xff8d});
  set(Home, {0xff50});
  set(PageDown, {0xff56});
  set(Pause, {0xff13, 0xff6b});
  set(ModeSwitch, {0xff7e});
  X11Keyboard keyboard;
  keyboard.SetMapping(8, PerKeycode, map);
  // Shift, Lock, Control, Mod1 ... Mod5, two key codes each.
  const std::array<std::uint8_t, 16> modifiers = {
      ShiftL, 0, CapsLock, 0, ControlL, 0, AltL, 0, NumLock, 0, 0, 0, 0, 0, ModeSwitch, 0};
  keyboard.SetModifiers(2, modifiers);
  return keyboard;
}

// A press as the US keyboard gives it: the key's place, the letter on it, what it types.
KeyPress At(KeyPlace place, char letter, char character) {
  return {.place = place, .letter = letter, .character = character};
}

struct PressCase {
  const char* name;
  std::uint8_t code;
  std::uint16_t state;
  KeyPress press;
};

TEST(X11Keys, PressesGiveTheKeysPlaceModifiersAndCharacter) {
  const std::vector<PressCase> cases = {
      {"Enter", Enter, 0, {.place = KeyPlace::Enter}},
      {"KeypadEnter", KeypadEnter, 0, {.place = KeyPlace::KeypadEnter}},
      {"LetterQ", Q, 0, At(KeyPlace::Q, 'q', 'q')},
      {"ShiftQ", Q, Shift, {.place = KeyPlace::Q, .shift = true, .letter = 'q', .character = 'Q'}},
      {"CapsLockD", D, Lock, At(KeyPlace::D, 'd', 'D')},
      // As on a PC: Shift with Caps Lock gives the small letter, and leaves other keys alone.
      {"ShiftCapsLockD",
       D,
       Shift | Lock,
       {.place = KeyPlace::D, .shift = true, .letter = 'd', .character = 'd'}},
      {"CapsLockDigit", Digit1, Lock, At(KeyPlace::Digit1, 0, '1')},
      {"ShiftDigitGivesItsSign",
       Digit1,
       Shift,
       {.place = KeyPlace::Digit1, .shift = true, .character = '!'}},
      {"SecondGroup", Q, Mod5, At(KeyPlace::Q, 'q', '@')},
      {"AltX", X, Mod1, {.place = KeyPlace::X, .alt = true, .letter = 'x', .character = 'x'}},
      {"CtrlC", C, Ctrl, {.place = KeyPlace::C, .ctrl = true, .letter = 'c', .character = 'c'}},
      {"F1", F1, 0, {.place = KeyPlace::F1}},
      {"PgDn", PageDown, 0, {.place = KeyPlace::PageDown}},
      {"KeypadHomeWithoutNumLock", Keypad7, 0, {.place = KeyPlace::Keypad7}},
      {"KeypadDigitWithNumLock",
       Keypad7,
       Mod2,
       {.place = KeyPlace::Keypad7, .numLock = true, .character = '7'}},
      {"UnknownKey", ShiftL, Shift, {.place = KeyPlace::None, .shift = true}},
  };
  const X11Keyboard keyboard = UsKeyboard();
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    X11KeyInput input;
    KeyRecorder recorder;
    EXPECT_EQ(input.Pressed(keyboard, c.code, c.state, recorder), X11KeyInput::Action::None);
    EXPECT_EQ(recorder.lines, std::vector<std::string>{Pressed(c.press)});
  }
}

// A release says whether an Alt is still down after it: the keyboard gives the Alt+keypad
// code when the last one is let go.
TEST(X11Keys, AReleaseSaysWhetherAnAltIsStillHeld) {
  constexpr std::uint8_t AltR = 108;
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  KeyRecorder recorder;
  input.Pressed(keyboard, AltL, 0, recorder);
  input.Pressed(keyboard, AltR, Mod1, recorder);
  input.Released(AltR, recorder);
  input.Released(AltL, recorder);
  ASSERT_EQ(recorder.lines.size(), 4u);
  EXPECT_EQ(recorder.lines[2], Released({.place = KeyPlace::RightAlt, .alt = true}));
  EXPECT_EQ(recorder.lines[3], Released({.place = KeyPlace::LeftAlt}));
}

TEST(X11Keys, CtrlGivesTheLetterOfTheLayoutAtTheKeysPlace) {
  // An AZERTY keyboard has its A where a PC keyboard has its Q.
  std::vector<Keysym> map(PerKeycode * 248, 0);
  map[(Q - 8) * PerKeycode] = 'a';
  map[(Q - 8) * PerKeycode + 1] = 'A';
  X11Keyboard azerty;
  azerty.SetMapping(8, PerKeycode, map);
  X11KeyInput input;
  KeyRecorder recorder;
  input.Pressed(azerty, Q, Ctrl, recorder);
  EXPECT_EQ(recorder.lines,
            std::vector<std::string>{
                Pressed({.place = KeyPlace::Q, .ctrl = true, .letter = 'a', .character = 'a'})});
}

TEST(X11Keys, APressOfAHeldKeyIsARepeatAndAReleaseEndsIt) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  KeyRecorder recorder;
  input.Pressed(keyboard, Enter, 0, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  input.Released(Enter, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                Pressed({.place = KeyPlace::Enter}),
                                Pressed({.place = KeyPlace::Enter, .repeat = true}),
                                Released({.place = KeyPlace::Enter}),
                                Pressed({.place = KeyPlace::Enter}),
                            }));
  // Alt+Enter is the window's: it toggles full screen, not over and over as it repeats, and
  // the keyboard never sees it.
  input.Released(Enter, recorder);
  recorder.lines.clear();
  EXPECT_EQ(input.Pressed(keyboard, Enter, Mod1, recorder), X11KeyInput::Action::ToggleFullScreen);
  EXPECT_EQ(input.Pressed(keyboard, Enter, Mod1, recorder), X11KeyInput::Action::None);
  EXPECT_TRUE(recorder.lines.empty());
}

// The KeymapNotify bits of the keys down, from key code 8 on.
std::array<std::uint8_t, 31> Down(std::initializer_list<std::uint8_t> codes) {
  std::array<std::uint8_t, 31> bits{};
  for (std::uint8_t code : codes)
    bits[(code - 8) / 8] |= static_cast<std::uint8_t>(1 << (code % 8));
  return bits;
}

TEST(X11Keys, AKeyHeldAsTheFocusCameIsReportedSoUntilReleased) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  KeyRecorder recorder;
  // Enter started the program from a terminal and is still down when the window gets focus;
  // Esc was pressed in the window before the focus news came.
  input.Pressed(keyboard, Escape, 0, recorder);
  input.HeldAtFocus(Down({Enter, Escape}));
  input.Pressed(keyboard, Enter, 0, recorder);  // its auto-repeat
  input.Pressed(keyboard, Escape, 0, recorder);
  input.Released(Enter, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{
                Pressed({.place = KeyPlace::Escape}),
                Pressed({.place = KeyPlace::Enter, .repeat = true, .heldAtFocus = true}),
                Pressed({.place = KeyPlace::Escape, .repeat = true}),
                Released({.place = KeyPlace::Enter, .heldAtFocus = true}),
                Pressed({.place = KeyPlace::Enter}),
            }));
}

TEST(X11Keys, LosingTheFocusForgetsTheKeysHeld) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  KeyRecorder recorder;
  input.Pressed(keyboard, Enter, 0, recorder);
  input.FocusLost(recorder);
  input.HeldAtFocus(Down({Enter}));
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{
                Pressed({.place = KeyPlace::Enter}),
                "focus lost",
                Pressed({.place = KeyPlace::Enter, .repeat = true, .heldAtFocus = true}),
            }));
}

TEST(X11Keys, KeyCodesAreTheKeysPlaces) {
  EXPECT_EQ(KeyPlaceOfKeycode(Q), KeyPlace::Q);
  EXPECT_EQ(KeyPlaceOfKeycode(Escape), KeyPlace::Escape);
  EXPECT_EQ(KeyPlaceOfKeycode(KeypadEnter), KeyPlace::KeypadEnter);
  EXPECT_EQ(KeyPlaceOfKeycode(Pause), KeyPlace::Pause);
  EXPECT_EQ(KeyPlaceOfKeycode(ShiftL), KeyPlace::None);
  EXPECT_EQ(KeyPlaceOfKeycode(3), KeyPlace::None);
}

}  // namespace
