// SDL key events, as the window system sends them, to the keys the keyboard BIOS gives. The
// events are built here; no window is opened.
#include "platform/host/sdl/sdl_keys.h"

#include "platform/dos/bios_keyboard.h"
#include "platform/machine/machine.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The window's keys as they reach a program: SDL's events translated, then the keyboard BIOS's
// type-ahead buffer.
class WindowKeys {
 public:
  enum class Action { None, Break, ToggleFullScreen };

  Action Feed(const SDL_Event& event) {
    const SdlKeyTranslator::Action action = translator_.Feed(event, keyboard_);
    if (machine_.breakRequested.exchange(false)) return Action::Break;
    return action == SdlKeyTranslator::Action::ToggleFullScreen ? Action::ToggleFullScreen
                                                                : Action::None;
  }
  void Host(const HostKeyEvent& event) { translator_.Host(event); }
  bool Empty() const { return machine_.keyboard.buffer.empty(); }
  std::size_t Size() const { return machine_.keyboard.buffer.size(); }
  BiosKey Pop() {
    const BiosKey key = machine_.keyboard.buffer.front();
    machine_.keyboard.buffer.pop_front();
    return key;
  }

 private:
  Machine machine_{RunSetup{}};
  BiosKeyboard keyboard_{machine_};
  SdlKeyTranslator translator_;
};

SDL_Event Press(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Release(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event = Press(code, sym, mod);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

SDL_Event Text(const char* text) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

struct Fed {
  std::vector<BiosKey> keys;
  std::vector<WindowKeys::Action> actions;  // the ones other than None
};

Fed FeedAll(WindowKeys& buffer, const std::vector<SDL_Event>& events) {
  Fed fed;
  for (const SDL_Event& event : events) {
    WindowKeys::Action action = buffer.Feed(event);
    if (action != WindowKeys::Action::None) fed.actions.push_back(action);
  }
  while (!buffer.Empty()) fed.keys.push_back(buffer.Pop());
  return fed;
}

std::string Describe(const std::vector<BiosKey>& keys) {
  std::string text;
  for (BiosKey key : keys) {
    // Appended piece by piece: GCC 12 at -O3 takes "(" + std::string for an overlapping copy
    // (-Wrestrict), a false alarm.
    text += '(';
    text += std::to_string(key.character);
    text += ',';
    text += std::to_string(key.scan);
    text += ')';
  }
  return text;
}

struct KeyCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<BiosKey> keys;
  std::vector<WindowKeys::Action> actions = {};
};

constexpr Uint16 Shift = KMOD_LSHIFT;
constexpr Uint16 Ctrl = KMOD_LCTRL;
constexpr Uint16 Alt = KMOD_LALT;
constexpr Uint16 NumLock = KMOD_NUM;
constexpr auto Break = WindowKeys::Action::Break;
constexpr auto FullScreen = WindowKeys::Action::ToggleFullScreen;

// Each case as X11 delivers it: a printable key's press is followed by its text; control
// characters bring no text.
const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      {"Enter", {Press(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {{13, 28}}},
      {"KeypadEnter", {Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER)}, {{13, 28}}},
      {"Esc", {Press(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE)}, {{27, 1}}},
      {"Backspace", {Press(SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE)}, {{8, 14}}},
      {"Tab", {Press(SDL_SCANCODE_TAB, SDLK_TAB)}, {{9, 15}}},
      {"LetterQ", {Press(SDL_SCANCODE_Q, SDLK_q), Text("q")}, {{'q', 16}}},
      {"ShiftQ", {Press(SDL_SCANCODE_Q, SDLK_q, Shift), Text("Q")}, {{'Q', 16}}},
      {"CapsLockD", {Press(SDL_SCANCODE_D, SDLK_d, KMOD_CAPS), Text("D")}, {{'D', 32}}},
      {"ShiftA", {Press(SDL_SCANCODE_A, SDLK_a, Shift), Text("A")}, {{'A', 30}}},
      {"Minus", {Press(SDL_SCANCODE_MINUS, SDLK_MINUS), Text("-")}, {{'-', 12}}},
      {"Space", {Press(SDL_SCANCODE_SPACE, SDLK_SPACE), Text(" ")}, {{' ', 57}}},
      {"ShiftDigitGivesItsSign", {Press(SDL_SCANCODE_1, SDLK_1, Shift), Text("!")}, {{'!', 2}}},
      {"AltX", {Press(SDL_SCANCODE_X, SDLK_x, Alt), Text("x")}, {{0, 45}}},
      {"RightAltX", {Press(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), Text("x")}, {{0, 45}}},
      // Alt with the top row: 1 to 0 are 120 to 129, - is 130 and = 131.
      {"AltDigit", {Press(SDL_SCANCODE_1, SDLK_1, Alt), Text("1")}, {{0, 120}}},
      {"AltZero", {Press(SDL_SCANCODE_0, SDLK_0, Alt), Text("0")}, {{0, 129}}},
      {"AltMinus", {Press(SDL_SCANCODE_MINUS, SDLK_MINUS, Alt), Text("-")}, {{0, 130}}},
      {"AltEquals", {Press(SDL_SCANCODE_EQUALS, SDLK_EQUALS, Alt), Text("=")}, {{0, 131}}},
      {"AltRightBracket", {Press(SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, Alt)}, {{0, 27}}},
      {"CtrlLeftBracket", {Press(SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, Ctrl)}, {{27, 26}}},
      {"CtrlRightBracket", {Press(SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, Ctrl)}, {{29, 27}}},
      {"CtrlBackslash", {Press(SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, Ctrl)}, {{28, 43}}},
      {"CtrlMinus", {Press(SDL_SCANCODE_MINUS, SDLK_MINUS, Ctrl)}, {{31, 12}}},
      {"CtrlSix", {Press(SDL_SCANCODE_6, SDLK_6, Ctrl)}, {{30, 7}}},
      {"CtrlTwo", {Press(SDL_SCANCODE_2, SDLK_2, Ctrl)}, {{0, 3}}},
      {"CtrlM", {Press(SDL_SCANCODE_M, SDLK_m, Ctrl)}, {{13, 50}}},
      {"CtrlA", {Press(SDL_SCANCODE_A, SDLK_a, Ctrl)}, {{1, 30}}},
      {"CtrlZ", {Press(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL)}, {{26, 44}}},
      // An AZERTY keyboard has its A where a PC keyboard has its Q.
      {"CtrlLetterOfTheLayout", {Press(SDL_SCANCODE_Q, SDLK_a, Ctrl)}, {{1, 16}}},
      {"CtrlC", {Press(SDL_SCANCODE_C, SDLK_c, Ctrl)}, {}, {Break}},
      {"CtrlPause", {Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE, Ctrl)}, {}, {Break}},
      {"PauseAlone", {Press(SDL_SCANCODE_PAUSE, SDLK_PAUSE)}, {}},
      {"AltEnter", {Press(SDL_SCANCODE_RETURN, SDLK_RETURN, Alt)}, {}, {FullScreen}},
      {"AltKeypadEnter", {Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Alt)}, {}, {FullScreen}},
      {"F1", {Press(SDL_SCANCODE_F1, SDLK_F1)}, {{0, 59}}},
      {"F10", {Press(SDL_SCANCODE_F10, SDLK_F10)}, {{0, 68}}},
      {"F11", {Press(SDL_SCANCODE_F11, SDLK_F11)}, {{0, 133}}},
      {"F12", {Press(SDL_SCANCODE_F12, SDLK_F12)}, {{0, 134}}},
      {"ShiftF1", {Press(SDL_SCANCODE_F1, SDLK_F1, Shift)}, {{0, 84}}},
      {"CtrlF10", {Press(SDL_SCANCODE_F10, SDLK_F10, Ctrl)}, {{0, 103}}},
      {"AltF12", {Press(SDL_SCANCODE_F12, SDLK_F12, Alt)}, {{0, 140}}},
      {"Home", {Press(SDL_SCANCODE_HOME, SDLK_HOME)}, {{0, 71}}},
      {"Up", {Press(SDL_SCANCODE_UP, SDLK_UP)}, {{0, 72}}},
      {"PgUp", {Press(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP)}, {{0, 73}}},
      {"Left", {Press(SDL_SCANCODE_LEFT, SDLK_LEFT)}, {{0, 75}}},
      {"Right", {Press(SDL_SCANCODE_RIGHT, SDLK_RIGHT)}, {{0, 77}}},
      {"End", {Press(SDL_SCANCODE_END, SDLK_END)}, {{0, 79}}},
      {"Down", {Press(SDL_SCANCODE_DOWN, SDLK_DOWN)}, {{0, 80}}},
      {"PgDn", {Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN)}, {{0, 81}}},
      {"Ins", {Press(SDL_SCANCODE_INSERT, SDLK_INSERT)}, {{0, 82}}},
      {"Del", {Press(SDL_SCANCODE_DELETE, SDLK_DELETE)}, {{0, 83}}},
      {"NumLockKeypadGivesTheDigit",
       {Press(SDL_SCANCODE_KP_3, SDLK_KP_3, NumLock), Text("3")},
       {{'3', 81}}},
      {"CtrlPgDn", {Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, Ctrl)}, {{0, 118}}},
      {"KeypadHome", {Press(SDL_SCANCODE_KP_7, SDLK_KP_7)}, {{0, 71}}},
      {"KeypadPgDn", {Press(SDL_SCANCODE_KP_3, SDLK_KP_3)}, {{0, 81}}},
      {"KeypadIns", {Press(SDL_SCANCODE_KP_0, SDLK_KP_0)}, {{0, 82}}},
      {"KeypadDel", {Press(SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD)}, {{0, 83}}},
      {"KeypadFiveNumLockOff", {Press(SDL_SCANCODE_KP_5, SDLK_KP_5)}, {}},
      {"ShiftAlone", {Press(SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, Shift)}, {}},
      {"ReleaseGivesNothing", {Release(SDL_SCANCODE_Q, SDLK_q)}, {}},
      {"TextWithoutAPress", {Text("x")}, {}},
      {"NonAsciiText", {Press(SDL_SCANCODE_E, SDLK_e), Text("\xc3\xa9")}, {}},
      // Alt held, keypad digits typed, Alt let go: the number, modulo 256, as the character
      // code, scan code 0; with Num Lock on or off, left or right Alt.
      {"AltKeypadThirteen",
       {Press(SDL_SCANCODE_LALT, SDLK_LALT, Alt | NumLock),
        Press(SDL_SCANCODE_KP_1, SDLK_KP_1, Alt | NumLock), Text("1"),
        Release(SDL_SCANCODE_KP_1, SDLK_KP_1, Alt | NumLock),
        Press(SDL_SCANCODE_KP_3, SDLK_KP_3, Alt | NumLock), Text("3"),
        Release(SDL_SCANCODE_KP_3, SDLK_KP_3, Alt | NumLock),
        Release(SDL_SCANCODE_LALT, SDLK_LALT, NumLock)},
       {{13, 0}}},
      {"AltKeypadNumLockOff",
       {Press(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT),
        Press(SDL_SCANCODE_KP_2, SDLK_KP_2, KMOD_RALT),
        Press(SDL_SCANCODE_KP_7, SDLK_KP_7, KMOD_RALT), Release(SDL_SCANCODE_RALT, SDLK_RALT)},
       {{27, 0}}},
      {"AltKeypadModulo256",
       {Press(SDL_SCANCODE_KP_3, SDLK_KP_3, Alt), Press(SDL_SCANCODE_KP_0, SDLK_KP_0, Alt),
        Press(SDL_SCANCODE_KP_0, SDLK_KP_0, Alt), Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{44, 0}}},
      {"AltKeypadZero",
       {Press(SDL_SCANCODE_KP_2, SDLK_KP_2, Alt), Press(SDL_SCANCODE_KP_5, SDLK_KP_5, Alt),
        Press(SDL_SCANCODE_KP_6, SDLK_KP_6, Alt), Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{0, 0}}},
      {"AltReleasedWithoutADigit",
       {Press(SDL_SCANCODE_LALT, SDLK_LALT, Alt), Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {}},
      // A held digit's repeats add no digits; the code comes when the last Alt is let go.
      {"AltKeypadRepeatAndBothAlts",
       {Press(SDL_SCANCODE_KP_8, SDLK_KP_8, Alt), Press(SDL_SCANCODE_KP_8, SDLK_KP_8, Alt, true),
        Press(SDL_SCANCODE_KP_1, SDLK_KP_1, Alt), Release(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_LALT),
        Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{81, 0}}},
      // Another key while Alt is held gives its own code and ends the number.
      {"AltKeypadBrokenOff",
       {Press(SDL_SCANCODE_KP_1, SDLK_KP_1, Alt), Press(SDL_SCANCODE_X, SDLK_x, Alt),
        Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {{0, 45}}},
      {"TypedAhead",
       {Press(SDL_SCANCODE_D, SDLK_d, Shift), Text("D"), Release(SDL_SCANCODE_D, SDLK_d),
        Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN), Press(SDL_SCANCODE_X, SDLK_x, Alt), Text("x"),
        Press(SDL_SCANCODE_RETURN, SDLK_RETURN)},
       {{'D', 32}, {0, 81}, {0, 45}, {13, 28}}},
  };
  return cases;
}

TEST(SdlKeys, EveryKeyOfTheTableGivesItsBiosCodes) {
  for (const KeyCase& c : KeyCases()) {
    SCOPED_TRACE(c.name);
    WindowKeys buffer;
    const Fed fed = FeedAll(buffer, c.events);
    EXPECT_EQ(Describe(fed.keys), Describe(c.keys));
    EXPECT_EQ(fed.actions, c.actions);
  }
}

// The BIOS keeps typed-ahead keys, but a held key must not fill the buffer ahead of the
// program: a repeat counts only while the buffer is empty.
TEST(SdlKeys, AutoRepeatDoesNotPileUp) {
  WindowKeys buffer;
  buffer.Feed(Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN));
  for (int i = 0; i < 10; ++i) buffer.Feed(Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, true));
  EXPECT_EQ(buffer.Size(), 1u);

  buffer.Feed(Press(SDL_SCANCODE_Q, SDLK_q, Shift));
  buffer.Feed(Text("Q"));
  for (int i = 0; i < 10; ++i) {
    buffer.Feed(Press(SDL_SCANCODE_Q, SDLK_q, Shift, true));
    buffer.Feed(Text("Q"));
  }
  EXPECT_EQ(Describe(FeedAll(buffer, {}).keys), Describe({{0, 81}, {'Q', 16}}));

  // Once the program has taken every key, the held key goes on.
  buffer.Feed(Press(SDL_SCANCODE_Q, SDLK_q, Shift, true));
  buffer.Feed(Text("Q"));
  EXPECT_EQ(Describe(FeedAll(buffer, {}).keys), Describe({{'Q', 16}}));
}

TEST(SdlKeys, KeysBeyondTheBiosBufferAreDropped) {
  WindowKeys buffer;
  for (int i = 0; i < 20; ++i) {
    buffer.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN));
  }
  EXPECT_EQ(buffer.Size(), 15u);  // the BIOS buffer holds 15 keys
}

// A key that the window system reports held as the window gains the focus was pressed for
// another window (the Enter that started the program from a terminal): its presses, the
// window system's repeats among them, are none until it is released. Every other key counts,
// however late the program takes it: a press that arrives together with the focus is kept.
TEST(SdlKeys, KeysHeldAtTheFocusAreNotPresses) {
  constexpr std::uint8_t ReturnKey = 36;
  constexpr std::uint8_t QKey = 24;
  const auto host = [](HostKeyEvent::Kind kind, std::uint8_t code) {
    HostKeyEvent event;
    event.kind = kind;
    event.code = code;
    return event;
  };
  HostKeyEvent focus;
  focus.kind = HostKeyEvent::Kind::HeldAtFocus;
  focus.held.set(ReturnKey);
  WindowKeys buffer;
  buffer.Host(focus);
  buffer.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  buffer.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN));
  buffer.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  buffer.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN, 0, true));
  EXPECT_TRUE(buffer.Empty());
  buffer.Host(host(HostKeyEvent::Kind::Pressed, QKey));
  buffer.Feed(Press(SDL_SCANCODE_Q, SDLK_q, Shift));
  buffer.Feed(Text("Q"));
  buffer.Host(host(HostKeyEvent::Kind::Released, ReturnKey));
  buffer.Feed(Release(SDL_SCANCODE_RETURN, SDLK_RETURN));
  buffer.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  buffer.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN));
  EXPECT_EQ(Describe(FeedAll(buffer, {}).keys), Describe({{'Q', 16}, {13, 28}}));

  // Nothing held: the press that comes in the same instant as the focus counts.
  WindowKeys busy;
  SDL_Event gained;
  std::memset(&gained, 0, sizeof gained);
  gained.type = SDL_WINDOWEVENT;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  gained.window.timestamp = 1000;
  busy.Feed(gained);
  busy.Host(HostKeyEvent{HostKeyEvent::Kind::HeldAtFocus, 0, {}});
  busy.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  SDL_Event enter = Press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  enter.key.timestamp = 1000;
  EXPECT_EQ(Describe(FeedAll(busy, {enter}).keys), Describe({{13, 28}}));
}

}  // namespace
