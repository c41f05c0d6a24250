#include "platform/dos/bios_key_table.h"

#include <array>
#include <utility>

namespace {

// The scan code of a key on a PC keyboard, by its place; 0 for none.
std::uint8_t PcScanCode(KeyPlace place) {
  using enum KeyPlace;
  switch (place) {
    // clang-format off
    case Escape: return 1;
    case Digit1: return 2;
    case Digit2: return 3;
    case Digit3: return 4;
    case Digit4: return 5;
    case Digit5: return 6;
    case Digit6: return 7;
    case Digit7: return 8;
    case Digit8: return 9;
    case Digit9: return 10;
    case Digit0: return 11;
    case Minus: return 12;
    case Equals: return 13;
    case Backspace: return 14;
    case Tab: return 15;
    case Q: return 16;
    case W: return 17;
    case E: return 18;
    case R: return 19;
    case T: return 20;
    case Y: return 21;
    case U: return 22;
    case I: return 23;
    case O: return 24;
    case P: return 25;
    case LeftBracket: return 26;
    case RightBracket: return 27;
    case Enter: case KeypadEnter: return 28;
    case A: return 30;
    case S: return 31;
    case D: return 32;
    case F: return 33;
    case G: return 34;
    case H: return 35;
    case J: return 36;
    case K: return 37;
    case L: return 38;
    case Semicolon: return 39;
    case Apostrophe: return 40;
    case Grave: return 41;
    case Backslash: return 43;
    case Z: return 44;
    case X: return 45;
    case C: return 46;
    case V: return 47;
    case B: return 48;
    case N: return 49;
    case M: return 50;
    case Comma: return 51;
    case Period: return 52;
    case Slash: case KeypadDivide: return 53;
    case KeypadMultiply: return 55;
    case Space: return 57;
    case Keypad7: return 71;
    case Keypad8: return 72;
    case Keypad9: return 73;
    case KeypadMinus: return 74;
    case Keypad4: return 75;
    case Keypad5: return 76;
    case Keypad6: return 77;
    case KeypadPlus: return 78;
    case Keypad1: return 79;
    case Keypad2: return 80;
    case Keypad3: return 81;
    case Keypad0: return 82;
    case KeypadPeriod: return 83;
    case NonUsBackslash: return 86;
    default: return 0;
      // clang-format on
  }
}

// A key without a character code: its scan code alone, then with Shift, Ctrl and Alt, as the
// enhanced keyboard BIOS gives them.
struct ExtendedKey {
  KeyPlace place;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 22> ExtendedKeys{{
    {KeyPlace::F1, 59, 84, 94, 104},      {KeyPlace::F2, 60, 85, 95, 105},
    {KeyPlace::F3, 61, 86, 96, 106},      {KeyPlace::F4, 62, 87, 97, 107},
    {KeyPlace::F5, 63, 88, 98, 108},      {KeyPlace::F6, 64, 89, 99, 109},
    {KeyPlace::F7, 65, 90, 100, 110},     {KeyPlace::F8, 66, 91, 101, 111},
    {KeyPlace::F9, 67, 92, 102, 112},     {KeyPlace::F10, 68, 93, 103, 113},
    {KeyPlace::F11, 133, 135, 137, 139},  {KeyPlace::F12, 134, 136, 138, 140},
    {KeyPlace::Home, 71, 71, 119, 151},   {KeyPlace::Up, 72, 72, 141, 152},
    {KeyPlace::PageUp, 73, 73, 132, 153}, {KeyPlace::Left, 75, 75, 115, 155},
    {KeyPlace::Right, 77, 77, 116, 157},  {KeyPlace::End, 79, 79, 117, 159},
    {KeyPlace::Down, 80, 80, 145, 160},   {KeyPlace::PageDown, 81, 81, 118, 161},
    {KeyPlace::Insert, 82, 82, 146, 162}, {KeyPlace::Delete, 83, 83, 147, 163},
}};

// With Num Lock off the keypad's digits and point are the cursor keys.
KeyPlace KeypadAsCursorKey(KeyPlace place) {
  using enum KeyPlace;
  switch (place) {
    // clang-format off
    case Keypad7: return Home;
    case Keypad8: return Up;
    case Keypad9: return PageUp;
    case Keypad4: return Left;
    case Keypad6: return Right;
    case Keypad1: return End;
    case Keypad2: return Down;
    case Keypad3: return PageDown;
    case Keypad0: return Insert;
    case KeypadPeriod: return Delete;
    default: return place;
      // clang-format on
  }
}

constexpr KeyMeaning Give(std::uint8_t character, std::uint8_t scan) {
  return {KeyMeaning::Kind::Key, {character, scan}};
}

// Alt with a key of the top row: the enhanced keyboard BIOS gives these their own codes,
// 120-129 for 1 to 0, 130 for - and 131 for =.
std::optional<std::uint8_t> AltTopRowScan(KeyPlace place) {
  if (place >= KeyPlace::Digit1 && place <= KeyPlace::Digit0) {
    return static_cast<std::uint8_t>(
        120 + (static_cast<int>(place) - static_cast<int>(KeyPlace::Digit1)));
  }
  if (place == KeyPlace::Minus) return 130;
  if (place == KeyPlace::Equals) return 131;
  return std::nullopt;
}

// Ctrl with a key that is no letter: the control characters the BIOS gives for them, by the
// key's place.
std::optional<BiosKey> CtrlPunctuation(KeyPlace place, std::uint8_t scan) {
  using enum KeyPlace;
  switch (place) {
    // clang-format off
    case LeftBracket: return BiosKey{27, scan};
    case Backslash: return BiosKey{28, scan};
    case RightBracket: return BiosKey{29, scan};
    case Digit6: return BiosKey{30, scan};
    case Minus: return BiosKey{31, scan};
    case Digit2: return BiosKey{0, 3};
    case Space: return BiosKey{' ', scan};
    default: return std::nullopt;
      // clang-format on
  }
}

// The digit of a keypad digit key, whatever Num Lock says.
std::optional<unsigned> KeypadDigit(KeyPlace place) {
  if (place == KeyPlace::Keypad0) return 0;
  if (place >= KeyPlace::Keypad1 && place <= KeyPlace::Keypad9) {
    return static_cast<unsigned>(static_cast<int>(place) - static_cast<int>(KeyPlace::Keypad1)) + 1;
  }
  return std::nullopt;
}

}  // namespace

KeyMeaning TranslateKeyPress(const KeyPress& press) {
  const bool alt = press.alt;
  const bool ctrl = !alt && press.ctrl;
  const bool shift = press.shift;
  KeyPlace place = press.place;
  if (place == KeyPlace::Keypad5 && !press.numLock) return {};
  if (!press.numLock) place = KeypadAsCursorKey(place);

  for (const ExtendedKey& key : ExtendedKeys) {
    if (key.place != place) continue;
    return Give(0, alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain);
  }

  const std::uint8_t scan = PcScanCode(place);
  switch (place) {
    case KeyPlace::Enter:
    case KeyPlace::KeypadEnter:
      // Alt+Enter is the window's (TogglesFullScreen); a display never hands it over.
      if (alt) return {};
      return Give(ctrl ? 10 : 13, scan);
    case KeyPlace::Escape:
      return Give(alt ? 0 : 27, scan);
    case KeyPlace::Backspace:
      return Give(alt ? 0 : ctrl ? 127 : 8, scan);
    case KeyPlace::Tab:
      if (alt) return Give(0, 165);
      if (ctrl) return Give(0, 148);
      return Give(shift ? 0 : 9, scan);
    case KeyPlace::Pause:
      if (ctrl) return {KeyMeaning::Kind::Break, {}};
      return {};
    default:
      break;
  }
  if (scan == 0) return {};

  if (alt) return Give(0, AltTopRowScan(place).value_or(scan));
  if (ctrl) {
    // The letter is the one the layout puts on the key; the scan code stays the key's place.
    if (press.letter == 'c') return {KeyMeaning::Kind::Break, {}};
    if (press.letter >= 'a' && press.letter <= 'z') {
      return Give(static_cast<std::uint8_t>(press.letter - 'a' + 1), scan);
    }
    if (const std::optional<BiosKey> key = CtrlPunctuation(place, scan)) {
      return Give(key->character, key->scan);
    }
    return {};
  }
  const auto typed = static_cast<std::uint8_t>(press.character);
  // A printable key gives the character the window system typed with it, if it is ASCII.
  if (typed < 32 || typed >= 127) return {};
  return Give(typed, scan);
}

bool TakeAltKeypadPress(std::optional<unsigned>& code, KeyPlace place, bool repeat) {
  if (const std::optional<unsigned> digit = KeypadDigit(place)) {
    if (!repeat) code = (code.value_or(0) * 10 + *digit) % 256;
    return true;
  }
  if (!IsAltKey(place)) code.reset();
  return false;
}

std::optional<std::uint8_t> TakeAltRelease(std::optional<unsigned>& code) {
  const std::optional<unsigned> taken = std::exchange(code, std::nullopt);
  if (!taken) return std::nullopt;
  return static_cast<std::uint8_t>(*taken);
}
