#include "platform/host/x11/x11_key_input.h"

#include "platform/host/evdev_key_places.h"

X11KeyInput::Action X11KeyInput::Pressed(const X11Keyboard& keyboard, std::uint8_t keycode,
                                         std::uint16_t state, InputSink& input) {
  KeyPress press = keyboard.PressOf(keycode, state);
  // Read before the key is marked below, or a first press would count as a repeat.
  press.repeat = held_.test(keycode);
  press.heldAtFocus = heldFromBefore_.test(keycode);
  held_.set(keycode);
  if (TogglesFullScreen(press)) {
    // Its repeats do not toggle over and over.
    const bool toggles = !press.repeat && !press.heldAtFocus;
    return toggles ? Action::ToggleFullScreen : Action::None;
  }
  input.KeyPressed(press);
  return Action::None;
}

void X11KeyInput::Released(std::uint8_t keycode, InputSink& input) {
  KeyPress release;
  release.place = KeyPlaceOfKeycode(keycode);
  release.heldAtFocus = heldFromBefore_.test(keycode);
  held_.reset(keycode);
  heldFromBefore_.reset(keycode);
  // Asked after the key is cleared, so that releasing the only held Alt gives false.
  release.alt = AltHeld();
  input.KeyReleased(release);
}

bool X11KeyInput::AltHeld() const {
  for (std::size_t keycode = 0; keycode < held_.size(); ++keycode) {
    if (held_.test(keycode) && IsAltKey(KeyPlaceOfKeycode(static_cast<std::uint8_t>(keycode)))) {
      return true;
    }
  }
  return false;
}

void X11KeyInput::FocusLost(InputSink& input) {
  Reset();
  input.FocusLost();
}

void X11KeyInput::HeldAtFocus(std::span<const std::uint8_t> keysFrom8) {
  for (std::size_t byte = 0; byte < keysFrom8.size(); ++byte) {
    for (int bit = 0; bit < 8; ++bit) {
      // Byte 1, bit 2 is key code 8 + 8 + 2 = 18.
      const std::size_t keycode = 8 + byte * 8 + bit;
      if (keycode >= held_.size() || !(keysFrom8[byte] & (1u << bit))) continue;
      // A key pressed here since the focus came is the window's own.
      if (!held_.test(keycode)) heldFromBefore_.set(keycode);
      held_.set(keycode);
    }
  }
}

void X11KeyInput::Reset() {
  held_.reset();
  heldFromBefore_.reset();
}
