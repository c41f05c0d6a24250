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

// The key and modifiers of an event; the character comes as text input after it.
KeyPress PressOf(const SDL_KeyboardEvent& event) {
  const SDL_Keymod mod = static_cast<SDL_Keymod>(event.keysym.mod);
  KeyPress key;
  key.place = static_cast<KeyPlace>(event.keysym.scancode);
  key.shift = mod & KMOD_SHIFT;
  key.ctrl = mod & KMOD_CTRL;
  key.alt = mod & KMOD_ALT;
  key.numLock = mod & KMOD_NUM;
  // The letter is the one the layout puts on the key (SDL's key code).
  const SDL_Keycode sym = event.keysym.sym;
  if (sym >= SDLK_a && sym <= SDLK_z) key.letter = static_cast<char>('a' + (sym - SDLK_a));
  key.repeat = event.repeat != 0;
  return key;
}

}  // namespace

SdlKeyTranslator::Action SdlKeyTranslator::Feed(const SDL_Event& event, InputSink& input) {
  switch (event.type) {
    case SDL_SYSWMEVENT:
      Host(HostKeyEventOf(event));
      return Action::None;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        Flush(input);
        input.FocusLost();
      }
      return Action::None;
    case SDL_TEXTINPUT: {
      // Only the text that follows a press is the press's character.
      if (!pending_) return Action::None;
      const auto first = static_cast<unsigned char>(event.text.text[0]);
      if (first >= 32 && first < 127) pending_->character = static_cast<char>(first);
      Flush(input);
      return Action::None;
    }
    case SDL_KEYDOWN:
      Flush(input);
      return KeyDown(event.key);
    case SDL_KEYUP:
      Flush(input);
      KeyUp(event.key, input);
      return Action::None;
    default:
      return Action::None;
  }
}

void SdlKeyTranslator::Flush(InputSink& input) {
  if (const std::optional<KeyPress> press = std::exchange(pending_, std::nullopt)) {
    input.KeyPressed(*press);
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

SdlKeyTranslator::Action SdlKeyTranslator::KeyDown(const SDL_KeyboardEvent& event) {
  const std::optional<std::uint8_t> hostCode = std::exchange(hostPress_, std::nullopt);
  KeyPress press = PressOf(event);
  press.heldAtFocus = hostCode && heldSinceFocus_[*hostCode];
  if (TogglesFullScreen(press)) {
    // Its repeats do not toggle over and over.
    const bool toggles = !press.repeat && !press.heldAtFocus;
    return toggles ? Action::ToggleFullScreen : Action::None;
  }
  pending_ = press;
  return Action::None;
}

void SdlKeyTranslator::KeyUp(const SDL_KeyboardEvent& event, InputSink& input) {
  KeyPress release;
  release.place = static_cast<KeyPlace>(event.keysym.scancode);
  // SDL's modifiers with a release are those still held after it.
  release.alt = event.keysym.mod & KMOD_ALT;
  input.KeyReleased(release);
}

void SdlKeyTranslator::Reset() {
  pending_.reset();
  heldSinceFocus_.reset();
  hostPress_.reset();
}
