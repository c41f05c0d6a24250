// Key presses as the keyboard BIOS codes them, whatever window system they come from: every
// backend names the key by its place and the modifiers held, and gets the BIOS key back.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/display.h"

// A key by its place on the keyboard. The values are the USB HID usage codes of the keys (what
// SDL's scancodes are too); only the keys that the keyboard BIOS gives something for are named.
enum class KeyPlace : std::uint16_t {
  None = 0,
  // clang-format off
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Enter = 40, Escape, Backspace, Tab, Space, Minus, Equals, LeftBracket, RightBracket,
  Backslash, NonUsHash, Semicolon, Apostrophe, Grave, Comma, Period, Slash, CapsLock,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  PrintScreen = 70, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown,
  Right = 79, Left, Down, Up, NumLock,
  KeypadDivide = 84, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
  Keypad1 = 89, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, Keypad0,
  KeypadPeriod = 99, NonUsBackslash,
  LeftAlt = 226, RightAlt = 230,
  // clang-format on
};

// One key press as a window system reports it.
struct KeyPress {
  KeyPlace place = KeyPlace::None;
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  // The letter 'a'-'z' that the layout puts on the key, if any: Ctrl gives the control code of
  // the letter the user sees, while the scan code stays the key's place.
  char letter = 0;
};

// What one key press means, from the press alone.
struct KeyMeaning {
  enum class Kind {
    Ignored,           // a modifier, or a key the BIOS gives nothing for
    Key,               // `key` as it stands
    Text,              // a printable key: `key.scan`, with the character the layout types
    Break,             // Ctrl-Break
    ToggleFullScreen,  // Alt+Enter, taken by the platform
  };
  Kind kind = Kind::Ignored;
  BiosKey key;
};

KeyMeaning TranslateKeyPress(const KeyPress& press);

// What is left for a backend once a press's meaning has gone where it goes: keys and breaks to
// `input`; a printable key's character is for the backend to find, the way its window system
// types it; Alt+Enter (not its repeats) asks for full screen.
enum class PressLeft { Nothing, Character, ToggleFullScreen };
PressLeft DeliverPress(const KeyMeaning& meaning, bool repeat, InputSink& input);

// Alt held while keypad digits are typed composes a character code, which the BIOS gives (with
// scan code 0) when the last Alt is let go; the digits themselves give nothing.
class AltKeypadCode {
 public:
  // A press with Alt held: whether it was a keypad digit, taken into the code (whatever Num
  // Lock says; a repeat adds no digit). Any other key but an Alt drops the code.
  bool TakePress(KeyPlace place, bool repeat);
  // The last Alt let go: the code, modulo 256, when a digit was typed.
  std::optional<std::uint8_t> TakeAltRelease();
  void Reset() { code_.reset(); }

 private:
  std::optional<unsigned> code_;
};

bool IsAltKey(KeyPlace place);
