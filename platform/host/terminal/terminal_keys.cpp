#include "platform/host/terminal/terminal_keys.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char Esc = 0x1b;

// The unshifted and shifted characters of a US keyboard's keys that type one, by key place.
struct TypedBy {
  KeyPlace place;
  char plain;
  char shifted;
};
constexpr TypedBy UsKeys[] = {
    {KeyPlace::Digit1, '1', '!'},       {KeyPlace::Digit2, '2', '@'},
    {KeyPlace::Digit3, '3', '#'},       {KeyPlace::Digit4, '4', '$'},
    {KeyPlace::Digit5, '5', '%'},       {KeyPlace::Digit6, '6', '^'},
    {KeyPlace::Digit7, '7', '&'},       {KeyPlace::Digit8, '8', '*'},
    {KeyPlace::Digit9, '9', '('},       {KeyPlace::Digit0, '0', ')'},
    {KeyPlace::Space, ' ', ' '},        {KeyPlace::Minus, '-', '_'},
    {KeyPlace::Equals, '=', '+'},       {KeyPlace::LeftBracket, '[', '{'},
    {KeyPlace::RightBracket, ']', '}'}, {KeyPlace::Backslash, '\\', '|'},
    {KeyPlace::Semicolon, ';', ':'},    {KeyPlace::Apostrophe, '\'', '"'},
    {KeyPlace::Grave, '`', '~'},        {KeyPlace::Comma, ',', '<'},
    {KeyPlace::Period, '.', '>'},       {KeyPlace::Slash, '/', '?'},
};

KeyPress Key(KeyPlace place) {
  return KeyPress{.place = place};
}

// The xterm modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4 (Meta 8 taken as Alt).
void ApplyModifier(int parameter, KeyPress& press) {
  if (parameter < 2) return;
  const int bits = parameter - 1;
  press.shift = (bits & 1) != 0;
  press.alt = (bits & 2) != 0 || (bits & 8) != 0;
  press.ctrl = (bits & 4) != 0;
}

// The key of a CSI sequence ending in '~', by its first number.
KeyPlace TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return KeyPlace::Home;
    case 2:
      return KeyPlace::Insert;
    case 3:
      return KeyPlace::Delete;
    case 4:
    case 8:
      return KeyPlace::End;
    case 5:
      return KeyPlace::PageUp;
    case 6:
      return KeyPlace::PageDown;
    case 11:
      return KeyPlace::F1;
    case 12:
      return KeyPlace::F2;
    case 13:
      return KeyPlace::F3;
    case 14:
      return KeyPlace::F4;
    case 15:
      return KeyPlace::F5;
    case 17:
      return KeyPlace::F6;
    case 18:
      return KeyPlace::F7;
    case 19:
      return KeyPlace::F8;
    case 20:
      return KeyPlace::F9;
    case 21:
      return KeyPlace::F10;
    case 23:
      return KeyPlace::F11;
    case 24:
      return KeyPlace::F12;
    default:
      return KeyPlace::None;
  }
}

// The key of a CSI or SS3 sequence ending in a letter (the cursor keys, Home, End, F1-F4; in
// SS3 form also the keypad in application mode).
KeyPlace FinalKey(char final, bool ss3) {
  switch (final) {
    case 'A':
      return KeyPlace::Up;
    case 'B':
      return KeyPlace::Down;
    case 'C':
      return KeyPlace::Right;
    case 'D':
      return KeyPlace::Left;
    case 'H':
      return KeyPlace::Home;
    case 'F':
      return KeyPlace::End;
    case 'E':
      return KeyPlace::Keypad5;
    case 'P':
      return KeyPlace::F1;
    case 'Q':
      return KeyPlace::F2;
    case 'R':
      return KeyPlace::F3;
    case 'S':
      return KeyPlace::F4;
    default:
      break;
  }
  if (!ss3) return KeyPlace::None;
  switch (final) {
    case 'M':
      return KeyPlace::KeypadEnter;
    case 'j':
      return KeyPlace::KeypadMultiply;
    case 'k':
      return KeyPlace::KeypadPlus;
    case 'm':
      return KeyPlace::KeypadMinus;
    case 'n':
      return KeyPlace::KeypadPeriod;
    case 'o':
      return KeyPlace::KeypadDivide;
    case 'p':
      return KeyPlace::Keypad0;
    default:
      break;
  }
  if (final >= 'q' && final <= 'y') {
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::Keypad1) + (final - 'q'));
  }
  return KeyPlace::None;
}

// A keypad key in application mode types what the keypad's label says, with Num Lock on.
void TypeKeypad(KeyPress& press) {
  static constexpr char Digits[] = "1234567890";
  const int place = static_cast<int>(press.place);
  if (place >= static_cast<int>(KeyPlace::Keypad1) &&
      place <= static_cast<int>(KeyPlace::Keypad0)) {
    press.numLock = true;
    press.character = Digits[place - static_cast<int>(KeyPlace::Keypad1)];
  }
}

}  // namespace

KeyPress PressForByte(unsigned char byte) {
  if (byte == '\r' || byte == '\n') return Key(KeyPlace::Enter);
  if (byte == '\t') return Key(KeyPlace::Tab);
  // Terminals send DEL for BackSpace, and some BS (which is Ctrl+H as well, but BackSpace is
  // the key meant far more often).
  if (byte == 0x7f || byte == 0x08) return Key(KeyPlace::Backspace);
  if (byte == static_cast<unsigned char>(Esc)) return Key(KeyPlace::Escape);
  if (byte >= 'a' && byte <= 'z') {
    const char letter = static_cast<char>(byte);
    return KeyPress{.place = static_cast<KeyPlace>(static_cast<int>(KeyPlace::A) + (byte - 'a')),
                    .letter = letter,
                    .character = letter};
  }
  if (byte >= 'A' && byte <= 'Z') {
    const char letter = static_cast<char>(byte - 'A' + 'a');
    return KeyPress{.place = static_cast<KeyPlace>(static_cast<int>(KeyPlace::A) + (byte - 'A')),
                    .shift = true,
                    .letter = letter,
                    .character = static_cast<char>(byte)};
  }
  // Ctrl with a letter: 1-26 (Ctrl+C among them, which the keyboard takes as a break).
  if (byte >= 1 && byte <= 26) {
    const char letter = static_cast<char>('a' + byte - 1);
    return KeyPress{.place = static_cast<KeyPlace>(static_cast<int>(KeyPlace::A) + (byte - 1)),
                    .ctrl = true,
                    .letter = letter};
  }
  for (const TypedBy& key : UsKeys) {
    if (key.plain == static_cast<char>(byte) || key.shifted == static_cast<char>(byte)) {
      return KeyPress{.place = key.place,
                      .shift = key.plain != static_cast<char>(byte),
                      .character = static_cast<char>(byte)};
    }
  }
  return KeyPress{};
}

std::size_t TerminalKeyParser::TakeOne(std::vector<KeyPress>& presses) {
  const std::string_view bytes = held_;
  const auto byte = static_cast<unsigned char>(bytes[0]);
  if (byte != static_cast<unsigned char>(Esc)) {
    // A character beyond ASCII (a UTF-8 sequence's bytes) is typed by no key of the BIOS's.
    const KeyPress press = PressForByte(byte);
    if (press.place != KeyPlace::None) presses.push_back(press);
    return 1;
  }
  if (bytes.size() < 2) return 0;
  const char second = bytes[1];
  if (second == '[' || second == 'O') {
    if (bytes.size() < 3) return 0;
    // The Linux console's F1-F5: ESC [ [ A..E.
    if (second == '[' && bytes[2] == '[') {
      if (bytes.size() < 4) return 0;
      if (bytes[3] >= 'A' && bytes[3] <= 'E') {
        presses.push_back(
            Key(static_cast<KeyPlace>(static_cast<int>(KeyPlace::F1) + (bytes[3] - 'A'))));
      }
      return 4;
    }
    // Parameters (digits and ';'; in CSI form also a private marker such as '?'), then
    // intermediate bytes, up to the final byte: a sequence no key sends (an answer, or one of
    // another terminal's keys) is passed over whole.
    // Numbers past the first few matter only to an answer's list of attributes, which is
    // read as it goes; each is capped, so that no answer's digits overflow it.
    constexpr int Kept = 4;
    int numbers[Kept] = {0, 0, 0, 0};
    int count = 0;
    int current = 0;
    bool listsSixel = false;
    bool marked = false;
    auto endNumber = [&] {
      if (count >= 2 && current == 4) listsSixel = true;
    };
    std::size_t at = 2;
    for (; at < bytes.size(); ++at) {
      const auto c = static_cast<unsigned char>(bytes[at]);
      if (c >= '0' && c <= '9') {
        if (count == 0) count = 1;
        current = std::min(current * 10 + (c - '0'), 999999);
        if (count <= Kept) numbers[count - 1] = current;
      } else if (c == ';') {
        endNumber();
        count = count == 0 ? 2 : count + 1;
        current = 0;
      } else if (second == '[' && c >= 0x3c && c <= 0x3f) {
        marked = true;
      } else if (second == '[' && !(c >= 0x20 && c <= 0x2f) && c != ':') {
        break;
      } else if (second == 'O') {
        break;
      }
      // No key's sequence, nor any answer asked for, is this long: drop it.
      if (at > 64) return at + 1;
    }
    if (at == bytes.size()) return 0;
    endNumber();
    const char final = bytes[at];
    if (second == '[' && final == 't' && !marked && count == 3 &&
        (numbers[0] == 4 || numbers[0] == 6)) {
      replies_.push_back(TerminalReply{
          numbers[0] == 4 ? TerminalReply::Kind::TextAreaPixels : TerminalReply::Kind::CellPixels,
          numbers[1], numbers[2]});
      return at + 1;
    }
    if (second == '[' && final == 'c' && marked) {
      replies_.push_back(TerminalReply{.sixel = listsSixel});
      return at + 1;
    }
    // The graphics attributes, where they are given (status 0): the colour registers, or the
    // largest image.
    if (second == '[' && final == 'S' && marked && numbers[1] == 0) {
      if (numbers[0] == 1 && count == 3) {
        replies_.push_back(
            TerminalReply{.kind = TerminalReply::Kind::ColourRegisters, .count = numbers[2]});
      } else if (numbers[0] == 2 && count == 4) {
        replies_.push_back(
            TerminalReply{TerminalReply::Kind::LargestImage, numbers[3], numbers[2]});
      }
      return at + 1;
    }
    if (marked) return at + 1;
    KeyPress press;
    if (final == '~') {
      press.place = TildeKey(numbers[0]);
      ApplyModifier(numbers[1], press);
    } else {
      press.place = FinalKey(final, second == 'O');
      // "CSI 1 ; m X" carries the modifier second; SS3 forms of some terminals carry it first.
      ApplyModifier(count >= 2 ? numbers[1] : numbers[0], press);
      if (second == 'O') TypeKeypad(press);
    }
    if (press.place != KeyPlace::None) presses.push_back(press);
    return at + 1;
  }
  // ESC ESC: the first is the Esc key, the second may begin anything.
  if (second == Esc) {
    presses.push_back(Key(KeyPlace::Escape));
    return 1;
  }
  // Alt as an ESC prefix on the key that follows.
  KeyPress press = PressForByte(static_cast<unsigned char>(second));
  if (press.place != KeyPlace::None) {
    press.alt = true;
    presses.push_back(press);
  }
  return 2;
}

void TerminalKeyParser::Feed(std::string_view bytes, std::vector<KeyPress>& presses) {
  held_.append(bytes);
  while (!held_.empty()) {
    const std::size_t used = TakeOne(presses);
    if (used == 0) break;
    held_.erase(0, used);
  }
}

void TerminalKeyParser::Flush(std::vector<KeyPress>& presses) {
  if (held_ == std::string(1, Esc)) presses.push_back(Key(KeyPlace::Escape));
  // ESC followed by '[' or 'O' and nothing more: Alt on that key.
  if (held_.size() == 2 && held_[0] == Esc) {
    KeyPress press = PressForByte(static_cast<unsigned char>(held_[1]));
    press.alt = true;
    presses.push_back(press);
  }
  held_.clear();
}

std::vector<TerminalReply> TerminalKeyParser::TakeReplies() {
  std::vector<TerminalReply> taken;
  taken.swap(replies_);
  return taken;
}
