// X key events, as a core-protocol client reads them, to the keys the keyboard BIOS gives. The
// keyboard is built here like the X server's US map (key codes are the Linux input codes plus
// 8); no server is needed.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/host/x11/x11_key_input.h"
#include "platform/host/x11/x11_keyboard.h"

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

struct Typed {
  std::vector<BiosKey> keys;
  std::vector<bool> repeats;
  int breaks = 0;
};

class Recorder : public InputSink {
 public:
  Typed typed;
  void KeyTyped(BiosKey key, bool repeat) override {
    typed.keys.push_back(key);
    typed.repeats.push_back(repeat);
  }
  void BreakTyped() override { ++typed.breaks; }
};

std::string Describe(const std::vector<BiosKey>& keys) {
  std::string text;
  for (BiosKey key : keys) {
    text += "(" + std::to_string(key.character) + "," + std::to_string(key.scan) + ")";
  }
  return text;
}

struct PressCase {
  const char* name;
  std::uint8_t code;
  std::uint16_t state;
  std::vector<BiosKey> keys;
  int breaks = 0;
  bool fullScreen = false;
};

TEST(X11Keys, PressesGiveTheBiosKeysOfTheSdlTable) {
  const std::vector<PressCase> cases = {
      {"Enter", Enter, 0, {{13, 28}}},
      {"KeypadEnter", KeypadEnter, 0, {{13, 28}}},
      {"Esc", Escape, 0, {{27, 1}}},
      {"LetterQ", Q, 0, {{'q', 16}}},
      {"ShiftQ", Q, Shift, {{'Q', 16}}},
      {"CapsLockD", D, Lock, {{'D', 32}}},
      // As on a PC: Shift with Caps Lock gives the small letter, and leaves other keys alone.
      {"ShiftCapsLockD", D, Shift | Lock, {{'d', 32}}},
      {"CapsLockDigit", Digit1, Lock, {{'1', 2}}},
      {"ShiftDigitGivesItsSign", Digit1, Shift, {{'!', 2}}},
      {"Minus", Minus, 0, {{'-', 12}}},
      {"SecondGroup", Q, Mod5, {{'@', 16}}},
      {"AltX", X, Mod1, {{0, 45}}},
      {"AltDigit", Digit1, Mod1, {{0, 120}}},
      {"AltMinus", Minus, Mod1, {{0, 130}}},
      {"CtrlA", A, Ctrl, {{1, 30}}},
      {"CtrlC", C, Ctrl, {}, 1},
      {"CtrlPause", Pause, Ctrl, {}, 1},
      {"PauseAlone", Pause, 0, {}},
      {"AltEnter", Enter, Mod1, {}, 0, true},
      {"F1", F1, 0, {{0, 59}}},
      {"F11", F11, 0, {{0, 133}}},
      {"ShiftF1", F1, Shift, {{0, 84}}},
      {"Home", Home, 0, {{0, 71}}},
      {"PgDn", PageDown, 0, {{0, 81}}},
      {"KeypadHomeWithoutNumLock", Keypad7, 0, {{0, 71}}},
      {"KeypadDigitWithNumLock", Keypad7, Mod2, {{'7', 71}}},
      {"KeypadFiveWithoutNumLock", Keypad5, 0, {}},
      {"ShiftAlone", ShiftL, Shift, {}},
  };
  const X11Keyboard keyboard = UsKeyboard();
  for (const PressCase& c : cases) {
    SCOPED_TRACE(c.name);
    X11KeyInput input;
    Recorder recorder;
    const auto action = input.Pressed(keyboard, c.code, c.state, recorder);
    EXPECT_EQ(Describe(recorder.typed.keys), Describe(c.keys));
    EXPECT_EQ(recorder.typed.breaks, c.breaks);
    EXPECT_EQ(action == X11KeyInput::Action::ToggleFullScreen, c.fullScreen);
  }
}

TEST(X11Keys, AltWithKeypadDigitsGivesTheNumberTypedAsAltIsLetGo) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  Recorder recorder;
  input.Pressed(keyboard, AltL, 0, recorder);
  // 2, 9, 7 on the keypad (Num Lock off: the digits all the same), 297 modulo 256 = 41.
  for (const std::uint8_t digit : {Keypad2, Keypad9, Keypad7}) {
    input.Pressed(keyboard, digit, Mod1, recorder);
    input.Released(digit, recorder);
  }
  EXPECT_TRUE(recorder.typed.keys.empty());
  input.Released(AltL, recorder);
  EXPECT_EQ(Describe(recorder.typed.keys), Describe({{41, 0}}));
  // Another key while Alt is held drops the code.
  input.Pressed(keyboard, AltL, 0, recorder);
  input.Pressed(keyboard, Keypad7, Mod1, recorder);
  input.Pressed(keyboard, X, Mod1, recorder);
  input.Released(AltL, recorder);
  EXPECT_EQ(Describe(recorder.typed.keys), Describe({{41, 0}, {0, 45}}));
}

TEST(X11Keys, CtrlGivesTheLetterOfTheLayoutAtTheKeysPlace) {
  // An AZERTY keyboard has its A where a PC keyboard has its Q.
  std::vector<Keysym> map(PerKeycode * 248, 0);
  map[(Q - 8) * PerKeycode] = 'a';
  map[(Q - 8) * PerKeycode + 1] = 'A';
  X11Keyboard azerty;
  azerty.SetMapping(8, PerKeycode, map);
  X11KeyInput input;
  Recorder recorder;
  input.Pressed(azerty, Q, Ctrl, recorder);
  input.Pressed(azerty, Q, 0, recorder);
  EXPECT_EQ(Describe(recorder.typed.keys), Describe({{1, 16}, {'a', 16}}));
}

TEST(X11Keys, APressOfAHeldKeyIsARepeatAndAReleaseEndsIt) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  Recorder recorder;
  input.Pressed(keyboard, Enter, 0, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  input.Released(Enter, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(recorder.typed.repeats, (std::vector<bool>{false, true, false}));
  // Alt+Enter repeating does not toggle full screen over and over.
  input.Released(Enter, recorder);
  EXPECT_EQ(input.Pressed(keyboard, Enter, Mod1, recorder), X11KeyInput::Action::ToggleFullScreen);
  EXPECT_EQ(input.Pressed(keyboard, Enter, Mod1, recorder), X11KeyInput::Action::None);
}

// The KeymapNotify bits of the keys down, from key code 8 on.
std::array<std::uint8_t, 31> Down(std::initializer_list<std::uint8_t> codes) {
  std::array<std::uint8_t, 31> bits{};
  for (std::uint8_t code : codes)
    bits[(code - 8) / 8] |= static_cast<std::uint8_t>(1 << (code % 8));
  return bits;
}

TEST(X11Keys, AKeyHeldAsTheFocusCameIsNoPressUntilReleased) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  Recorder recorder;
  // Enter started the program from a terminal and is still down when the window gets focus;
  // Esc was pressed in the window before the focus news came.
  input.Pressed(keyboard, Escape, 0, recorder);
  input.HeldAtFocus(Down({Enter, Escape}));
  input.Pressed(keyboard, Enter, 0, recorder);  // its auto-repeat
  input.Pressed(keyboard, Escape, 0, recorder);
  input.Released(Enter, recorder);
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(Describe(recorder.typed.keys), Describe({{27, 1}, {27, 1}, {13, 28}}));
  EXPECT_EQ(recorder.typed.repeats, (std::vector<bool>{false, true, false}));
}

TEST(X11Keys, LosingTheFocusForgetsTheKeysHeld) {
  const X11Keyboard keyboard = UsKeyboard();
  X11KeyInput input;
  Recorder recorder;
  input.Pressed(keyboard, Enter, 0, recorder);
  input.FocusLost();
  input.HeldAtFocus(Down({Enter}));
  input.Pressed(keyboard, Enter, 0, recorder);
  EXPECT_EQ(recorder.typed.keys.size(), 1u);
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
