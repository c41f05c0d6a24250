// Physical key presses to the keys the keyboard BIOS gives, whatever display they come from:
// the codes, Ctrl-Break, the Alt+keypad composition and the type-ahead buffer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos/bios_keyboard.h"
#include "platform/machine/machine.h"

namespace {

// One thing a display hands over.
struct Event {
  enum class Kind { Press, Release, FocusLost };
  Kind kind = Kind::Press;
  KeyPress key;
};

Event Press(KeyPress key) {
  return {Event::Kind::Press, key};
}
Event Release(KeyPlace place, bool altStillHeld = false) {
  return {Event::Kind::Release, {.place = place, .alt = altStillHeld}};
}

// A press that types `character`, as a window system reports it.
KeyPress Typing(KeyPlace place, char character, bool shift = false) {
  return {.place = place, .shift = shift, .character = character};
}
KeyPress Plain(KeyPlace place) {
  return {.place = place};
}
KeyPress WithShift(KeyPlace place) {
  return {.place = place, .shift = true};
}
KeyPress WithCtrl(KeyPlace place, char letter = 0) {
  return {.place = place, .ctrl = true, .letter = letter};
}
KeyPress WithAlt(KeyPlace place, char character = 0, bool numLock = false) {
  return {.place = place, .alt = true, .numLock = numLock, .character = character};
}

class Keyboard {
 public:
  void Feed(const Event& event) {
    switch (event.kind) {
      case Event::Kind::Press:
        keyboard_.KeyPressed(event.key);
        break;
      case Event::Kind::Release:
        keyboard_.KeyReleased(event.key);
        break;
      case Event::Kind::FocusLost:
        keyboard_.FocusLost();
        break;
    }
    if (machine_.breakRequested.exchange(false)) ++breaks;
  }
  // The keys in the buffer, taken out.
  std::string Take() {
    std::string text;
    for (BiosKey key : machine_.keyboard.buffer) {
      text += '(';
      text += std::to_string(key.character);
      text += ',';
      text += std::to_string(key.scan);
      text += ')';
    }
    machine_.keyboard.buffer.clear();
    return text;
  }
  std::size_t Size() const { return machine_.keyboard.buffer.size(); }
  int breaks = 0;

 private:
  Machine machine_{RunSetup{}};
  BiosKeyboard keyboard_{machine_};
};

struct KeyCase {
  const char* name;
  std::vector<Event> events;
  std::string keys;
  int breaks = 0;
};

TEST(BiosKeyboard, EveryKeyOfTheTableGivesItsBiosCodes) {
  using enum KeyPlace;
  const std::vector<KeyCase> cases = {
      {"Enter", {Press(Plain(Enter))}, "(13,28)"},
      {"KeypadEnter", {Press(Plain(KeypadEnter))}, "(13,28)"},
      {"Esc", {Press(Plain(Escape))}, "(27,1)"},
      {"Backspace", {Press(Plain(Backspace))}, "(8,14)"},
      {"Tab", {Press(Plain(Tab))}, "(9,15)"},
      {"LetterQ", {Press(Typing(Q, 'q'))}, "(113,16)"},
      {"ShiftQ", {Press(Typing(Q, 'Q', true))}, "(81,16)"},
      {"CapsLockD", {Press(Typing(D, 'D'))}, "(68,32)"},
      {"Minus", {Press(Typing(Minus, '-'))}, "(45,12)"},
      {"Space", {Press(Typing(Space, ' '))}, "(32,57)"},
      {"ShiftDigitGivesItsSign", {Press(Typing(Digit1, '!', true))}, "(33,2)"},
      {"PrintableKeyWithoutACharacter", {Press(Plain(E))}, ""},
      {"AltX", {Press(WithAlt(X, 'x'))}, "(0,45)"},
      // Alt with the top row: 1 to 0 are 120 to 129, - is 130 and = 131.
      {"AltDigit", {Press(WithAlt(Digit1, '1'))}, "(0,120)"},
      {"AltZero", {Press(WithAlt(Digit0, '0'))}, "(0,129)"},
      {"AltMinus", {Press(WithAlt(Minus, '-'))}, "(0,130)"},
      {"AltEquals", {Press(WithAlt(Equals, '='))}, "(0,131)"},
      {"AltRightBracket", {Press(WithAlt(RightBracket))}, "(0,27)"},
      {"AltEsc", {Press(WithAlt(Escape))}, "(0,1)"},
      {"AltEnterIsTheWindows", {Press(WithAlt(Enter))}, ""},
      {"CtrlLeftBracket", {Press(WithCtrl(LeftBracket))}, "(27,26)"},
      {"CtrlRightBracket", {Press(WithCtrl(RightBracket))}, "(29,27)"},
      {"CtrlBackslash", {Press(WithCtrl(Backslash))}, "(28,43)"},
      {"CtrlMinus", {Press(WithCtrl(Minus))}, "(31,12)"},
      {"CtrlSix", {Press(WithCtrl(Digit6))}, "(30,7)"},
      {"CtrlTwo", {Press(WithCtrl(Digit2))}, "(0,3)"},
      {"CtrlEnter", {Press(WithCtrl(Enter))}, "(10,28)"},
      {"CtrlM", {Press(WithCtrl(M, 'm'))}, "(13,50)"},
      {"CtrlA", {Press(WithCtrl(A, 'a'))}, "(1,30)"},
      {"CtrlZ", {Press(WithCtrl(Z, 'z'))}, "(26,44)"},
      // An AZERTY keyboard has its A where a PC keyboard has its Q.
      {"CtrlLetterOfTheLayout", {Press(WithCtrl(Q, 'a'))}, "(1,16)"},
      {"CtrlC", {Press(WithCtrl(C, 'c'))}, "", 1},
      {"CtrlPause", {Press(WithCtrl(Pause))}, "", 1},
      {"PauseAlone", {Press(Plain(Pause))}, ""},
      {"F1", {Press(Plain(F1))}, "(0,59)"},
      {"F10", {Press(Plain(F10))}, "(0,68)"},
      {"F11", {Press(Plain(F11))}, "(0,133)"},
      {"F12", {Press(Plain(F12))}, "(0,134)"},
      {"ShiftF1", {Press(WithShift(F1))}, "(0,84)"},
      {"CtrlF10", {Press(WithCtrl(F10))}, "(0,103)"},
      {"AltF12", {Press(WithAlt(F12))}, "(0,140)"},
      {"CursorKeys",
       {Press(Plain(Home)), Press(Plain(Up)), Press(Plain(PageUp)), Press(Plain(Left)),
        Press(Plain(Right)), Press(Plain(End)), Press(Plain(Down)), Press(Plain(PageDown)),
        Press(Plain(Insert)), Press(Plain(Delete))},
       "(0,71)(0,72)(0,73)(0,75)(0,77)(0,79)(0,80)(0,81)(0,82)(0,83)"},
      {"CtrlPgDn", {Press(WithCtrl(PageDown))}, "(0,118)"},
      {"NumLockKeypadGivesTheDigit",
       {Press({.place = Keypad3, .numLock = true, .character = '3'})},
       "(51,81)"},
      // Num Lock off: the keypad's digits and point are the cursor keys.
      {"KeypadCursorKeys",
       {Press(Plain(Keypad7)), Press(Plain(Keypad3)), Press(Plain(Keypad0)),
        Press(Plain(KeypadPeriod))},
       "(0,71)(0,81)(0,82)(0,83)"},
      {"KeypadFiveNumLockOff", {Press(Plain(Keypad5))}, ""},
      {"UnknownKey", {Press(WithShift(None))}, ""},
      {"ReleaseGivesNothing", {Release(Q)}, ""},
      {"HeldAtTheFocusIsNoPress", {Press({.place = Enter, .heldAtFocus = true})}, ""},
      // Alt held, keypad digits typed, Alt let go: the number, modulo 256, as the character
      // code, scan code 0; with Num Lock on or off, left or right Alt.
      {"AltKeypadThirteen",
       {Press(WithAlt(LeftAlt, 0, true)), Press(WithAlt(Keypad1, '1', true)),
        Release(Keypad1, true), Press(WithAlt(Keypad3, '3', true)), Release(Keypad3, true),
        Release(LeftAlt)},
       "(13,0)"},
      {"AltKeypadNumLockOff",
       {Press(WithAlt(RightAlt)), Press(WithAlt(Keypad2)), Press(WithAlt(Keypad7)),
        Release(RightAlt)},
       "(27,0)"},
      {"AltKeypadModulo256",
       {Press(WithAlt(Keypad3)), Press(WithAlt(Keypad0)), Press(WithAlt(Keypad0)),
        Release(LeftAlt)},
       "(44,0)"},
      {"AltKeypadZero",
       {Press(WithAlt(Keypad2)), Press(WithAlt(Keypad5)), Press(WithAlt(Keypad6)),
        Release(LeftAlt)},
       "(0,0)"},
      {"AltReleasedWithoutADigit", {Press(WithAlt(LeftAlt)), Release(LeftAlt)}, ""},
      // A held digit's repeats add no digits; the code comes when the last Alt is let go.
      {"AltKeypadRepeatAndBothAlts",
       {Press(WithAlt(Keypad8)), Press({.place = Keypad8, .alt = true, .repeat = true}),
        Press(WithAlt(Keypad1)), Release(RightAlt, true), Release(LeftAlt)},
       "(81,0)"},
      // Another key while Alt is held gives its own code and ends the number.
      {"AltKeypadBrokenOff",
       {Press(WithAlt(Keypad1)), Press(WithAlt(X, 'x')), Release(LeftAlt)},
       "(0,45)"},
      {"AltKeypadDroppedWithTheFocus",
       {Press(WithAlt(Keypad1)), {Event::Kind::FocusLost, {}}, Release(LeftAlt)},
       ""},
      {"AltHeldAtTheFocusGivesNoCode",
       {Press(WithAlt(Keypad1)), {Event::Kind::Release, {.place = LeftAlt, .heldAtFocus = true}}},
       ""},
      {"TypedAhead",
       {Press(Typing(D, 'D', true)), Release(D), Press(Plain(PageDown)), Press(WithAlt(X, 'x')),
        Press(Plain(Enter))},
       "(68,32)(0,81)(0,45)(13,28)"},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    Keyboard keyboard;
    for (const Event& event : c.events) keyboard.Feed(event);
    EXPECT_EQ(keyboard.Take(), c.keys);
    EXPECT_EQ(keyboard.breaks, c.breaks);
  }
}

// The BIOS keeps typed-ahead keys, but a held key must not fill the buffer ahead of the
// program: a repeat counts only while the buffer is empty.
TEST(BiosKeyboard, AutoRepeatDoesNotPileUp) {
  Keyboard keyboard;
  const KeyPress pgDn = Plain(KeyPlace::PageDown);
  KeyPress pgDnAgain = pgDn;
  pgDnAgain.repeat = true;
  keyboard.Feed(Press(pgDn));
  for (int i = 0; i < 10; ++i) keyboard.Feed(Press(pgDnAgain));
  EXPECT_EQ(keyboard.Size(), 1u);

  const KeyPress q = Typing(KeyPlace::Q, 'Q', true);
  KeyPress qAgain = q;
  qAgain.repeat = true;
  keyboard.Feed(Press(q));
  for (int i = 0; i < 10; ++i) keyboard.Feed(Press(qAgain));
  EXPECT_EQ(keyboard.Take(), "(0,81)(81,16)");

  // Once the program has taken every key, the held key goes on.
  keyboard.Feed(Press(qAgain));
  EXPECT_EQ(keyboard.Take(), "(81,16)");
}

TEST(BiosKeyboard, KeysBeyondTheBiosBufferAreDropped) {
  Keyboard keyboard;
  for (int i = 0; i < 20; ++i) keyboard.Feed(Press(Plain(KeyPlace::Enter)));
  EXPECT_EQ(keyboard.Size(), 15u);  // the BIOS buffer holds 15 keys
}

}  // namespace
