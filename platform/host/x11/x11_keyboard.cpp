/*
 * Turns X key codes and modifier state into places, symbols and characters, using two tables from
 * the server. SetMapping and SetModifiers each store one table and then derive the masks again, so
 * they may come in either order, but Alt, Num Lock and the second group are recognised only once
 * both are there. PressOf combines the fixed place table with CharacterOf, which narrows the
 * symbol SymbolOf picks to printable ASCII.
 */
#include "platform/host/x11/x11_keyboard.h"

#include <linux/input-event-codes.h>

#include <algorithm>

namespace {

// Modifier bits of an X event's state.
constexpr std::uint16_t ShiftBit = 1;
// Lock is row 1 of the modifier map, so its bit is 1 << 1 = 2. ModifierMaskOf builds its masks the
// same way, which lets FindModifiers test them against this bit.
constexpr std::uint16_t LockBit = 2;
constexpr std::uint16_t ControlBit = 4;

// Symbols that matter here.
constexpr Keysym NoSymbol = 0;
constexpr Keysym AltLeft = 0xffe9;
constexpr Keysym AltRight = 0xffea;
constexpr Keysym NumLockSymbol = 0xff7f;
constexpr Keysym ModeSwitch = 0xff7e;
constexpr Keysym CapsLockSymbol = 0xffe5;
constexpr Keysym ShiftLockSymbol = 0xffe6;

// The second range is the one the protocol leaves to vendors for their own keypad symbols.
bool IsKeypad(Keysym symbol) {
  return (symbol >= 0xff80 && symbol <= 0xffbd) || (symbol >= 0x11000000 && symbol <= 0x1100ffff);
}

// Latin-1 letters, the only ones whose case matters for what this program reads.
bool IsLower(Keysym s) {
  // 0xf7 is the division sign, in the middle of the small letters; IsUpper leaves out the
  // multiplication sign, 0xd7, likewise.
  return (s >= 'a' && s <= 'z') || (s >= 0xdf && s <= 0xff && s != 0xf7);
}
bool IsUpper(Keysym s) {
  return (s >= 'A' && s <= 'Z') || (s >= 0xc0 && s <= 0xde && s != 0xd7);
}
// Latin-1 capitals sit 0x20 below their small letters: 0xe9 gives 0xc9. Without the exception,
// 0xff would turn into 0xdf, another letter altogether.
Keysym ToUpper(Keysym s) {
  if (s == 0xdf || s == 0xff) return s;  // sharp s and y with diaeresis have no Latin-1 capital
  return IsLower(s) ? s - 0x20 : s;
}
Keysym ToLower(Keysym s) {
  return IsUpper(s) ? s + 0x20 : s;
}

}  // namespace

// Goes by position, not by the layout's symbols: key code 9 is input code 1, KEY_ESC, whatever the
// server's mapping says it types.
KeyPlace KeyPlaceOfKeycode(std::uint8_t keycode) {
  using enum KeyPlace;
  if (keycode < 8) return None;
  switch (keycode - 8) {
    // clang-format off
    case KEY_ESC: return Escape;
    case KEY_1: return Digit1;
    case KEY_2: return Digit2;
    case KEY_3: return Digit3;
    case KEY_4: return Digit4;
    case KEY_5: return Digit5;
    case KEY_6: return Digit6;
    case KEY_7: return Digit7;
    case KEY_8: return Digit8;
    case KEY_9: return Digit9;
    case KEY_0: return Digit0;
    case KEY_MINUS: return Minus;
    case KEY_EQUAL: return Equals;
    case KEY_BACKSPACE: return Backspace;
    case KEY_TAB: return Tab;
    case KEY_Q: return Q;
    case KEY_W: return W;
    case KEY_E: return E;
    case KEY_R: return R;
    case KEY_T: return T;
    case KEY_Y: return Y;
    case KEY_U: return U;
    case KEY_I: return I;
    case KEY_O: return O;
    case KEY_P: return P;
    case KEY_LEFTBRACE: return LeftBracket;
    case KEY_RIGHTBRACE: return RightBracket;
    case KEY_ENTER: return Enter;
    case KEY_A: return A;
    case KEY_S: return S;
    case KEY_D: return D;
    case KEY_F: return F;
    case KEY_G: return G;
    case KEY_H: return H;
    case KEY_J: return J;
    case KEY_K: return K;
    case KEY_L: return L;
    case KEY_SEMICOLON: return Semicolon;
    case KEY_APOSTROPHE: return Apostrophe;
    case KEY_GRAVE: return Grave;
    case KEY_BACKSLASH: return Backslash;
    case KEY_Z: return Z;
    case KEY_X: return X;
    case KEY_C: return C;
    case KEY_V: return V;
    case KEY_B: return B;
    case KEY_N: return N;
    case KEY_M: return M;
    case KEY_COMMA: return Comma;
    case KEY_DOT: return Period;
    case KEY_SLASH: return Slash;
    case KEY_KPASTERISK: return KeypadMultiply;
    case KEY_SPACE: return Space;
    case KEY_CAPSLOCK: return CapsLock;
    case KEY_F1: return F1;
    case KEY_F2: return F2;
    case KEY_F3: return F3;
    case KEY_F4: return F4;
    case KEY_F5: return F5;
    case KEY_F6: return F6;
    case KEY_F7: return F7;
    case KEY_F8: return F8;
    case KEY_F9: return F9;
    case KEY_F10: return F10;
    case KEY_NUMLOCK: return NumLock;
    case KEY_SCROLLLOCK: return ScrollLock;
    case KEY_KP7: return Keypad7;
    case KEY_KP8: return Keypad8;
    case KEY_KP9: return Keypad9;
    case KEY_KPMINUS: return KeypadMinus;
    case KEY_KP4: return Keypad4;
    case KEY_KP5: return Keypad5;
    case KEY_KP6: return Keypad6;
    case KEY_KPPLUS: return KeypadPlus;
    case KEY_KP1: return Keypad1;
    case KEY_KP2: return Keypad2;
    case KEY_KP3: return Keypad3;
    case KEY_KP0: return Keypad0;
    case KEY_KPDOT: return KeypadPeriod;
    case KEY_102ND: return NonUsBackslash;
    case KEY_F11: return F11;
    case KEY_F12: return F12;
    case KEY_KPENTER: return KeypadEnter;
    case KEY_KPSLASH: return KeypadDivide;
    case KEY_SYSRQ: return PrintScreen;
    case KEY_HOME: return Home;
    case KEY_UP: return Up;
    case KEY_PAGEUP: return PageUp;
    case KEY_LEFT: return Left;
    case KEY_RIGHT: return Right;
    case KEY_END: return End;
    case KEY_DOWN: return Down;
    case KEY_PAGEDOWN: return PageDown;
    case KEY_INSERT: return Insert;
    case KEY_DELETE: return Delete;
    case KEY_PAUSE: return Pause;
    case KEY_LEFTALT: return LeftAlt;
    case KEY_RIGHTALT: return RightAlt;
    // Shift and Control keys end here too: they have no place of their own and show only as
    // modifier flags of other presses.
    default: return None;
      // clang-format on
  }
}

void X11Keyboard::SetMapping(std::uint8_t firstKeycode, int perKeycode,
                             std::span<const Keysym> keysyms) {
  firstKeycode_ = firstKeycode;
  // A negative count becomes 0, which makes Listed answer NoSymbol for every key.
  perKeycode_ = std::max(perKeycode, 0);
  keysyms_.assign(keysyms.begin(), keysyms.end());
  FindModifiers();
}

void X11Keyboard::SetModifiers(int perModifier, std::span<const std::uint8_t> keycodes) {
  for (std::size_t modifier = 0; modifier < modifierKeys_.size(); ++modifier) {
    modifierKeys_[modifier].clear();
    for (int i = 0; i < perModifier; ++i) {
      // The table is one row of perModifier codes after another: with 4 a row, Control (row 2) has
      // entries 8 to 11. A table that ends early leaves the remaining rows empty.
      const std::size_t at = modifier * static_cast<std::size_t>(perModifier) + i;
      if (at < keycodes.size() && keycodes[at] != 0)
        modifierKeys_[modifier].push_back(keycodes[at]);
    }
  }
  FindModifiers();
}

Keysym X11Keyboard::Listed(std::uint8_t keycode, int index) const {
  // Key codes below the first must be turned away before the subtraction, whose negative result
  // would wrap to a huge index. With first code 8 and 4 symbols a key, key code 38 at index 1 is
  // entry 30 * 4 + 1 = 121.
  if (keycode < firstKeycode_ || index >= perKeycode_) return NoSymbol;
  const std::size_t at = static_cast<std::size_t>(keycode - firstKeycode_) * perKeycode_ + index;
  return at < keysyms_.size() ? keysyms_[at] : NoSymbol;
}

// Looks through every column of each modifier key, so a symbol reached only with Shift counts as
// well. Alt_L on a key in row 3 (Mod1) gives 1 << 3 = 8; a symbol on no modifier key gives 0, a
// mask that matches no state.
std::uint16_t X11Keyboard::ModifierMaskOf(Keysym symbol) const {
  std::uint16_t mask = 0;
  for (std::size_t modifier = 0; modifier < modifierKeys_.size(); ++modifier) {
    for (std::uint8_t keycode : modifierKeys_[modifier]) {
      for (int i = 0; i < perKeycode_; ++i) {
        if (Listed(keycode, i) == symbol) mask |= static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  return mask;
}

void X11Keyboard::FindModifiers() {
  altMask_ = ModifierMaskOf(AltLeft) | ModifierMaskOf(AltRight);
  numLockMask_ = ModifierMaskOf(NumLockSymbol);
  groupMask_ = ModifierMaskOf(ModeSwitch);
  // The protocol's rule: Lock is Caps Lock when one of its keys carries Caps_Lock, else Shift
  // Lock when one carries Shift_Lock, else it does nothing.
  lockIsCaps_ = ModifierMaskOf(CapsLockSymbol) & LockBit;
  lockIsShift_ = !lockIsCaps_ && (ModifierMaskOf(ShiftLockSymbol) & LockBit);
}

Keysym X11Keyboard::SymbolOf(std::uint8_t keycode, std::uint16_t state) const {
  // The list as its groups: a shorter list stands for the longer one the protocol spells out.
  int length = perKeycode_;
  while (length > 0 && Listed(keycode, length - 1) == NoSymbol) --length;
  // Trailing empty entries are gone by now, so 0 means the key types nothing at all.
  if (length == 0) return NoSymbol;
  // The second group by Mode_switch, or by XKB's group bits (13 and 14) for a client that
  // uses XKB.
  const bool secondGroup = (state & groupMask_) || ((state >> 13) & 3);
  // A key with one or two symbols has no second group and keeps typing its first, even while the
  // group is switched.
  const int group = secondGroup && length > 2 ? 1 : 0;
  Keysym first = Listed(keycode, 2 * group);
  Keysym second = Listed(keycode, 2 * group + 1);
  // A group with one symbol gets its shifted one here: a lone 'a' or 'A' becomes the pair 'a',
  // 'A', while a lone space serves for both.
  if (second == NoSymbol) {
    if (IsLower(first) || IsUpper(first)) {
      second = ToUpper(first);
      first = ToLower(first);
    } else {
      second = first;
    }
  }
  const bool shift = state & ShiftBit;
  const bool lock = state & LockBit;
  // Num Lock reverses Shift on the keypad. For the pair KP_Home, KP_7 it gives KP_7 plain and
  // KP_Home with Shift. The test is on the second symbol, because the digit is there.
  if ((state & numLockMask_) && IsKeypad(second)) {
    return shift || (lock && lockIsShift_) ? first : second;
  }
  const bool shifted = shift || (lock && lockIsShift_);
  Keysym symbol = shifted ? second : first;
  // Caps Lock turns the case of letters only, and Shift with it gives the small letter again,
  // as on a PC (the core protocol would give the capital).
  if (lock && lockIsCaps_ && IsLower(first) && second == ToUpper(first)) {
    // With Caps Lock alone 'a', 'A' gives 'A', and with Shift added 'a'. A pair such as '1', '!'
    // fails the test above and keeps what Shift chose.
    symbol = shifted ? first : second;
  }
  return symbol;
}

char X11Keyboard::CharacterOf(std::uint8_t keycode, std::uint16_t state) const {
  Keysym symbol = SymbolOf(keycode, state);
  // The keypad's characters (with Num Lock) sit 0xff80 above their ASCII codes.
  if (symbol >= 0xff80 && symbol <= 0xffbd) symbol -= 0xff80;
  // KP_7, 0xffb7, has become 0x37, '7'. KP_Home, 0xff95, has become 0x15 and is dropped as a
  // control code, as are Enter and the arrows of the keypad.
  return symbol >= 32 && symbol < 127 ? static_cast<char>(symbol) : 0;
}

KeyPress X11Keyboard::PressOf(std::uint8_t keycode, std::uint16_t state) const {
  KeyPress press;
  press.place = KeyPlaceOfKeycode(keycode);
  press.shift = state & ShiftBit;
  press.ctrl = state & ControlBit;
  // The mask comes from the modifier map, so Alt is seen on whichever modifier the server put it;
  // while the mask is 0 the flag stays false.
  press.alt = state & altMask_;
  press.numLock = state & numLockMask_;
  // Taken from the first symbol whatever the state, so Ctrl, Shift or a switched group do not
  // change the letter: Shift with the A key gives letter 'a' and character 'A'. ToLower covers
  // keys that list only the capital.
  const Keysym plain = ToLower(Listed(keycode, 0));
  if (plain >= 'a' && plain <= 'z') press.letter = static_cast<char>(plain);
  press.character = CharacterOf(keycode, state);
  return press;
}
