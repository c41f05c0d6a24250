#include "platform/host/sdl/sdl_keys.h"

#include <SDL.h>

#include <utility>

// SDL's scancodes are the USB HID usage codes, as KeyPlace is.
static_assert(static_cast<int>(KeyPlace::A) == SDL_SCANCODE_A);
static_assert(static_cast<int>(KeyPlace::Enter) == SDL_SCANCODE_RETURN);
static_assert(static_cast<int>(KeyPlace::F12) == SDL_SCANCODE_F12);
static_assert(static_cast<int>(KeyPlace::NumLock) == SDL_SCANCODE_NUMLOCKCLEAR);
static_assert(static_cast<int>(KeyPlace::Keypad0) == SDL_SCANCODE_KP_0);
static_assert(static_cast<int>(KeyPlace::NonUsBackslash) == SDL_SCANCODE_NONUSBACKSLASH);

KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press) {
  const SDL_Keymod mod = static_cast<SDL_Keymod>(press.keysym.mod);
  KeyPress key;
  key.place = static_cast<KeyPlace>(press.keysym.scancode);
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
  if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
    focusGainedMs_ = event.window.timestamp;
    return Action::None;
  }
  if (event.type == SDL_TEXTINPUT) {
    // Only the text of a printable key press counts: Alt and Ctrl combinations type no
    // character, though the window system may still send their text.
    if (!textScan_) return Action::None;
    const auto first = static_cast<unsigned char>(event.text.text[0]);
    if (first >= 32 && first < 127) input.KeyTyped({first, *textScan_}, textRepeat_);
    textScan_.reset();
    return Action::None;
  }
  if (event.type != SDL_KEYDOWN) return Action::None;

  textScan_.reset();
  // When the window gains focus, SDL reports the keys already held down as pressed at that
  // moment: the Enter that started the program from a terminal, say. They were pressed for
  // another window. A real press in that instant arrives again from the window system, as a
  // repeat.
  if (focusGainedMs_ && !event.key.repeat && event.key.timestamp - *focusGainedMs_ <= 1) {
    return Action::None;
  }
  const KeyMeaning meaning = TranslateKeyDown(event.key);
  const bool repeat = event.key.repeat != 0;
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

void SdlKeyTranslator::Reset() {
  textScan_.reset();
  focusGainedMs_.reset();
}
