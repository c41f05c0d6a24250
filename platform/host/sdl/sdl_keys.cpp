#include "platform/host/sdl/sdl_keys.h"

#include <SDL.h>

#include <optional>
#include <utility>

// SDL's scancodes are the USB HID usage codes, as KeyPlace is.
static_assert(static_cast<int>(KeyPlace::A) == SDL_SCANCODE_A);
static_assert(static_cast<int>(KeyPlace::Enter) == SDL_SCANCODE_RETURN);
static_assert(static_cast<int>(KeyPlace::F12) == SDL_SCANCODE_F12);
static_assert(static_cast<int>(KeyPlace::NumLock) == SDL_SCANCODE_NUMLOCKCLEAR);
static_assert(static_cast<int>(KeyPlace::Keypad0) == SDL_SCANCODE_KP_0);
static_assert(static_cast<int>(KeyPlace::NonUsBackslash) == SDL_SCANCODE_NONUSBACKSLASH);
static_assert(static_cast<int>(KeyPlace::LeftAlt) == SDL_SCANCODE_LALT);
static_assert(static_cast<int>(KeyPlace::RightAlt) == SDL_SCANCODE_RALT);

namespace {

KeyPlace PlaceOf(SDL_Scancode code) {
  return static_cast<KeyPlace>(code);
}

}  // namespace

KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press) {
  const SDL_Keymod mod = static_cast<SDL_Keymod>(press.keysym.mod);
  KeyPress key;
  key.place = PlaceOf(press.keysym.scancode);
  key.shift = mod & KMOD_SHIFT;
  key.ctrl = mod & KMOD_CTRL;
  key.alt = mod & KMOD_ALT;
  key.numLock = mod & KMOD_NUM;
  // The letter is the one the layout puts on the key (SDL's key code).
  const SDL_Keycode sym = press.keysym.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) key.letter = static_cast<char>('a' + (sym - SDLK_a));
  return TranslateKeyPress(key);
}

SdlKeyTranslator::Action SdlKeyTranslator::Feed(const SDL_Event& event, InputSink& input) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      Host(HostKeyEventOf(event));
      return Action::None;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) altCode_.Reset();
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
  if ((press.keysym.mod & KMOD_ALT) && altCode_.TakePress(PlaceOf(code), repeat)) {
    return Action::None;
  }
  const KeyMeaning meaning = TranslateKeyDown(press);
  switch (DeliverPress(meaning, repeat, input)) {
    case PressLeft::Nothing:
      return Action::None;
    case PressLeft::ToggleFullScreen:
      return Action::ToggleFullScreen;
    case PressLeft::Character:
      // The character follows as text input, with the layout applied.
      textScan_ = meaning.key.scan;
      textRepeat_ = repeat;
      return Action::None;
  }
  return Action::None;
}

void SdlKeyTranslator::KeyUp(const SDL_KeyboardEvent& release, InputSink& input) {
  // The last Alt let go gives the composed code, if a digit was typed.
  if (!IsAltKey(PlaceOf(release.keysym.scancode)) || (release.keysym.mod & KMOD_ALT)) return;
  if (const std::optional<std::uint8_t> code = altCode_.TakeAltRelease()) {
    input.KeyTyped({*code, 0}, false);
  }
}

void SdlKeyTranslator::Reset() {
  textScan_.reset();
  heldSinceFocus_.reset();
  hostPress_.reset();
  altCode_.Reset();
}
