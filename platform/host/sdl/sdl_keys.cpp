#include "platform/host/sdl/sdl_keys.h"

#include <SDL.h>

#include <array>
#include <optional>
#include <utility>

namespace {

// The scan code of a key on a PC keyboard, by its place (SDL scancode); 0 for none.
std::uint8_t PcScanCode(SDL_Scancode code) {
  switch (code) {
    // clang-format off
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_1: return 2;
    case SDL_SCANCODE_2: return 3;
    case SDL_SCANCODE_3: return 4;
    case SDL_SCANCODE_4: return 5;
    case SDL_SCANCODE_5: return 6;
    case SDL_SCANCODE_6: return 7;
    case SDL_SCANCODE_7: return 8;
    case SDL_SCANCODE_8: return 9;
    case SDL_SCANCODE_9: return 10;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_Q: return 16;
    case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;
    case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;
    case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;
    case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;
    case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_A: return 30;
    case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;
    case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;
    case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;
    case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;
    case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;
    case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;
    case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: case SDL_SCANCODE_KP_DIVIDE: return 53;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    default: return 0;
      // clang-format on
  }
}

// A key without a character code: its scan code alone, then with Shift, Ctrl and Alt, as the
// enhanced keyboard BIOS gives them.
struct ExtendedKey {
  SDL_Scancode code;
  std::uint8_t plain, shift, ctrl, alt;
};

constexpr std::array<ExtendedKey, 22> ExtendedKeys{{
    {SDL_SCANCODE_F1, 59, 84, 94, 104},      {SDL_SCANCODE_F2, 60, 85, 95, 105},
    {SDL_SCANCODE_F3, 61, 86, 96, 106},      {SDL_SCANCODE_F4, 62, 87, 97, 107},
    {SDL_SCANCODE_F5, 63, 88, 98, 108},      {SDL_SCANCODE_F6, 64, 89, 99, 109},
    {SDL_SCANCODE_F7, 65, 90, 100, 110},     {SDL_SCANCODE_F8, 66, 91, 101, 111},
    {SDL_SCANCODE_F9, 67, 92, 102, 112},     {SDL_SCANCODE_F10, 68, 93, 103, 113},
    {SDL_SCANCODE_F11, 133, 135, 137, 139},  {SDL_SCANCODE_F12, 134, 136, 138, 140},
    {SDL_SCANCODE_HOME, 71, 71, 119, 151},   {SDL_SCANCODE_UP, 72, 72, 141, 152},
    {SDL_SCANCODE_PAGEUP, 73, 73, 132, 153}, {SDL_SCANCODE_LEFT, 75, 75, 115, 155},
    {SDL_SCANCODE_RIGHT, 77, 77, 116, 157},  {SDL_SCANCODE_END, 79, 79, 117, 159},
    {SDL_SCANCODE_DOWN, 80, 80, 145, 160},   {SDL_SCANCODE_PAGEDOWN, 81, 81, 118, 161},
    {SDL_SCANCODE_INSERT, 82, 82, 146, 162}, {SDL_SCANCODE_DELETE, 83, 83, 147, 163},
}};

// With Num Lock off the keypad's digits and point are the cursor keys.
SDL_Scancode KeypadAsCursorKey(SDL_Scancode code) {
  switch (code) {
    // clang-format off
    case SDL_SCANCODE_KP_7: return SDL_SCANCODE_HOME;
    case SDL_SCANCODE_KP_8: return SDL_SCANCODE_UP;
    case SDL_SCANCODE_KP_9: return SDL_SCANCODE_PAGEUP;
    case SDL_SCANCODE_KP_4: return SDL_SCANCODE_LEFT;
    case SDL_SCANCODE_KP_6: return SDL_SCANCODE_RIGHT;
    case SDL_SCANCODE_KP_1: return SDL_SCANCODE_END;
    case SDL_SCANCODE_KP_2: return SDL_SCANCODE_DOWN;
    case SDL_SCANCODE_KP_3: return SDL_SCANCODE_PAGEDOWN;
    case SDL_SCANCODE_KP_0: return SDL_SCANCODE_INSERT;
    case SDL_SCANCODE_KP_PERIOD: return SDL_SCANCODE_DELETE;
    default: return code;
      // clang-format on
  }
}

constexpr KeyMeaning Give(std::uint8_t character, std::uint8_t scan) {
  return {KeyMeaning::Kind::Key, {character, scan}};
}

// Alt with a key of the top row: the enhanced keyboard BIOS gives these their own codes,
// 120-129 for 1 to 0, 130 for - and 131 for =.
std::optional<std::uint8_t> AltTopRowScan(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0) {
    return static_cast<std::uint8_t>(120 + (code - SDL_SCANCODE_1));
  }
  if (code == SDL_SCANCODE_MINUS) return 130;
  if (code == SDL_SCANCODE_EQUALS) return 131;
  return std::nullopt;
}

// Ctrl with a key that is no letter: the control characters the BIOS gives for them, by the
// key's place.
std::optional<BiosKey> CtrlPunctuation(SDL_Scancode code, std::uint8_t scan) {
  switch (code) {
    // clang-format off
    case SDL_SCANCODE_LEFTBRACKET: return BiosKey{27, scan};
    case SDL_SCANCODE_BACKSLASH: return BiosKey{28, scan};
    case SDL_SCANCODE_RIGHTBRACKET: return BiosKey{29, scan};
    case SDL_SCANCODE_6: return BiosKey{30, scan};
    case SDL_SCANCODE_MINUS: return BiosKey{31, scan};
    case SDL_SCANCODE_2: return BiosKey{0, 3};
    case SDL_SCANCODE_SPACE: return BiosKey{' ', scan};
    default: return std::nullopt;
      // clang-format on
  }
}

// The digit of a keypad digit key, whatever Num Lock says.
std::optional<unsigned> KeypadDigit(SDL_Scancode code) {
  if (code == SDL_SCANCODE_KP_0) return 0;
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    return static_cast<unsigned>(code - SDL_SCANCODE_KP_1) + 1;
  }
  return std::nullopt;
}

bool IsAlt(SDL_Scancode code) {
  return code == SDL_SCANCODE_LALT || code == SDL_SCANCODE_RALT;
}

}  // namespace

KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press) {
  const SDL_Keymod mod = static_cast<SDL_Keymod>(press.keysym.mod);
  const bool alt = mod & KMOD_ALT;
  const bool ctrl = !alt && (mod & KMOD_CTRL);
  const bool shift = mod & KMOD_SHIFT;
  SDL_Scancode code = press.keysym.scancode;
  if (code == SDL_SCANCODE_KP_5 && !(mod & KMOD_NUM)) return {};
  if (!(mod & KMOD_NUM)) code = KeypadAsCursorKey(code);

  for (const ExtendedKey& key : ExtendedKeys) {
    if (key.code != code) continue;
    return Give(0, alt ? key.alt : ctrl ? key.ctrl : shift ? key.shift : key.plain);
  }

  const std::uint8_t scan = PcScanCode(code);
  switch (code) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      if (alt) return {KeyMeaning::Kind::ToggleFullScreen, {}};
      return Give(ctrl ? 10 : 13, scan);
    case SDL_SCANCODE_ESCAPE:
      return Give(alt ? 0 : 27, scan);
    case SDL_SCANCODE_BACKSPACE:
      return Give(alt ? 0 : ctrl ? 127 : 8, scan);
    case SDL_SCANCODE_TAB:
      if (alt) return Give(0, 165);
      if (ctrl) return Give(0, 148);
      return Give(shift ? 0 : 9, scan);
    case SDL_SCANCODE_PAUSE:
      if (ctrl) return {KeyMeaning::Kind::Break, {}};
      return {};
    default:
      break;
  }
  if (scan == 0) return {};

  if (alt) return Give(0, AltTopRowScan(code).value_or(scan));
  if (ctrl) {
    // The letter is the one the layout puts on the key; the scan code stays the key's place.
    const SDL_Keycode sym = press.keysym.sym;
    if (sym == SDLK_c) return {KeyMeaning::Kind::Break, {}};
    if (sym >= SDLK_a && sym <= SDLK_z)
      return Give(static_cast<std::uint8_t>(sym - SDLK_a + 1), scan);
    if (const std::optional<BiosKey> key = CtrlPunctuation(code, scan)) {
      return Give(key->character, key->scan);
    }
    return {};
  }
  return {KeyMeaning::Kind::Text, {0, scan}};
}

SdlKeyTranslator::Action SdlKeyTranslator::Feed(const SDL_Event& event, InputSink& input) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      Host(HostKeyEventOf(event));
      return Action::None;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) altCode_.reset();
      return Action::None;
    case SDL_TEXTINPUT: {
      // Only the text of a printable key press counts: Alt and Ctrl combinations type no
      // character, though the window system may still send their text.
      if (!textScan_) return Action::None;
      const auto first = static_cast<unsigned char>(event.text.text[0]);
      if (first >= 32 && first < 127) input.KeyTyped({first, *textScan_}, textRepeat_);
      textScan_.reset();
      return Action::None;
    }
    case SDL_KEYDOWN:
      return KeyDown(event.key, input);
    case SDL_KEYUP:
      KeyUp(event.key, input);
      return Action::None;
    default:
      return Action::None;
  }
}

void SdlKeyTranslator::Host(const HostKeyEvent& event) {
  switch (event.kind) {
    case HostKeyEvent::Kind::HeldAtFocus:
      heldSinceFocus_ = event.held;
      return;
    case HostKeyEvent::Kind::Pressed:
      hostPress_ = event.code;
      return;
    case HostKeyEvent::Kind::Released:
      heldSinceFocus_.reset(event.code);
      return;
    case HostKeyEvent::Kind::None:
      return;
  }
}

SdlKeyTranslator::Action SdlKeyTranslator::KeyDown(const SDL_KeyboardEvent& press,
                                                   InputSink& input) {
  textScan_.reset();
  const std::optional<std::uint8_t> hostCode = std::exchange(hostPress_, std::nullopt);
  if (hostCode && heldSinceFocus_[*hostCode]) return Action::None;
  const SDL_Scancode code = press.keysym.scancode;
  const bool repeat = press.repeat != 0;
  if (press.keysym.mod & KMOD_ALT) {
    if (const std::optional<unsigned> digit = KeypadDigit(code)) {
      if (!repeat) altCode_ = (altCode_.value_or(0) * 10 + *digit) % 256;
      return Action::None;
    }
    if (!IsAlt(code)) altCode_.reset();
  }
  const KeyMeaning meaning = TranslateKeyDown(press);
  switch (meaning.kind) {
    case KeyMeaning::Kind::Ignored:
      return Action::None;
    case KeyMeaning::Kind::Break:
      input.BreakTyped();
      return Action::None;
    case KeyMeaning::Kind::ToggleFullScreen:
      return repeat ? Action::None : Action::ToggleFullScreen;
    case KeyMeaning::Kind::Key:
      input.KeyTyped(meaning.key, repeat);
      return Action::None;
    case KeyMeaning::Kind::Text:
      textScan_ = meaning.key.scan;
      textRepeat_ = repeat;
      return Action::None;
  }
  return Action::None;
}

void SdlKeyTranslator::KeyUp(const SDL_KeyboardEvent& release, InputSink& input) {
  // The last Alt let go gives the composed code, if a digit was typed.
  if (!IsAlt(release.keysym.scancode) || (release.keysym.mod & KMOD_ALT) || !altCode_) return;
  input.KeyTyped({static_cast<std::uint8_t>(*altCode_), 0}, false);
  altCode_.reset();
}

void SdlKeyTranslator::Reset() {
  textScan_.reset();
  heldSinceFocus_.reset();
  hostPress_.reset();
  altCode_.reset();
}
