// X key events as physical presses for the keyboard BIOS: which key, the modifiers, the
// character it types, whether it repeats or was held at the focus. The display folds the
// server's auto-repeat (a release and a press at the same moment) into a repeated press before
// it gets here.
#pragma once

#include <bitset>
#include <cstdint>
#include <span>

#include "platform/host/display.h"
#include "platform/host/x11/x11_keyboard.h"

class X11KeyInput {
 public:
  enum class Action { None, ToggleFullScreen };

  // A key went down (again, when it is already held: an auto-repeat).
  Action Pressed(const X11Keyboard& keyboard, std::uint8_t keycode, std::uint16_t state,
                 InputSink& input);
  // A key went up; the release says whether an Alt is still held.
  void Released(std::uint8_t keycode, InputSink& input);
  // The window lost the keyboard focus: what is held now is released elsewhere.
  void FocusLost(InputSink& input);
  // The keys down as the window gains the focus (KeymapNotify: one bit a key code, from key
  // code 8 on). They were pressed for another window: their presses, and their repeats, are
  // reported as held at the focus until they are released.
  void HeldAtFocus(std::span<const std::uint8_t> keysFrom8);
  void Reset();

 private:
  bool AltHeld() const;

  std::bitset<256> held_;
  std::bitset<256> heldFromBefore_;
};
