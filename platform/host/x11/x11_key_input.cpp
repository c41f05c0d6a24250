#include "platform/host/x11/x11_key_input.h"

X11KeyInput::Action X11KeyInput::Pressed(const X11Keyboard& keyboard, std::uint8_t keycode,
                                         std::uint16_t state, InputSink& input) {
  const bool repeat = held_.test(keycode);
  held_.set(keycode);
  if (heldFromBefore_.test(keycode)) return Action::None;
  const KeyPress press = keyboard.PressOf(keycode, state);
  if (press.alt && altCode_.TakePress(press.place, repeat)) return Action::None;
  const KeyMeaning meaning = TranslateKeyPress(press);
  switch (DeliverPress(meaning, repeat, input)) {
    case PressLeft::Nothing:
      return Action::None;
    case PressLeft::ToggleFullScreen:
      return Action::ToggleFullScreen;
    case PressLeft::Character:
      if (const char typed = keyboard.CharacterOf(keycode, state)) {
        input.KeyTyped({static_cast<std::uint8_t>(typed), meaning.key.scan}, repeat);
      }
      return Action::None;
  }
  return Action::None;
}

void X11KeyInput::Released(std::uint8_t keycode, InputSink& input) {
  const bool fromBefore = heldFromBefore_.test(keycode);
  held_.reset(keycode);
  heldFromBefore_.reset(keycode);
  if (fromBefore || !IsAltKey(KeyPlaceOfKeycode(keycode)) || AltHeld()) return;
  if (const std::optional<std::uint8_t> code = altCode_.TakeAltRelease()) {
    input.KeyTyped({*code, 0}, false);
  }
}

bool X11KeyInput::AltHeld() const {
  for (std::size_t keycode = 0; keycode < held_.size(); ++keycode) {
    if (held_.test(keycode) && IsAltKey(KeyPlaceOfKeycode(static_cast<std::uint8_t>(keycode)))) {
      return true;
    }
  }
  return false;
}

void X11KeyInput::FocusLost() {
  held_.reset();
  heldFromBefore_.reset();
  altCode_.Reset();
}

void X11KeyInput::HeldAtFocus(std::span<const std::uint8_t> keysFrom8) {
  for (std::size_t byte = 0; byte < keysFrom8.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      const std::size_t keycode = 8 + byte * 8 + bit;
      if (keycode >= held_.size() || !(keysFrom8[byte] & (1u << bit))) continue;
      // A key pressed here since the focus came is the window's own.
      if (!held_.test(keycode)) heldFromBefore_.set(keycode);
      held_.set(keycode);
    }
  }
}

void X11KeyInput::Reset() {
  FocusLost();
}
