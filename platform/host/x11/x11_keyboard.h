// The X server's keyboard as a core-protocol client sees it: which symbols each key types, and
// which modifier bits mean Alt, Num Lock, Caps Lock and the second group (which key sits where
// is evdev_key_places.h's). Pure code over the
// server's tables, so that tests can build a keyboard of their own.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/host/display.h"

using Keysym = std::uint32_t;

class X11Keyboard {
 public:
  // The reply to GetKeyboardMapping from `firstKeycode` on: `perKeycode` symbols a key.
  void SetMapping(std::uint8_t firstKeycode, int perKeycode, std::span<const Keysym> keysyms);
  // The reply to GetModifierMapping: `perModifier` key codes for each of the 8 modifiers
  // (Shift, Lock, Control, Mod1 ... Mod5), 0 for none.
  void SetModifiers(int perModifier, std::span<const std::uint8_t> keycodes);

  // The symbol the key types with the modifier bits `state` of its event, by the core
  // protocol's rules for groups, Shift, Shift Lock and Num Lock; Caps Lock as on a PC.
  Keysym SymbolOf(std::uint8_t keycode, std::uint16_t state) const;
  // The character that symbol is, when it is printable ASCII; else 0.
  char CharacterOf(std::uint8_t keycode, std::uint16_t state) const;
  // The press of the key with the modifier bits `state`: its place, the modifiers and the
  // character it types.
  KeyPress PressOf(std::uint8_t keycode, std::uint16_t state) const;

 private:
  // The symbols of one key, 0 (NoSymbol) past its list.
  Keysym Listed(std::uint8_t keycode, int index) const;
  // The key codes that carry `symbol`, as a modifier mask: the modifiers they are mapped to.
  std::uint16_t ModifierMaskOf(Keysym symbol) const;
  void FindModifiers();

  std::uint8_t firstKeycode_ = 8;
  int perKeycode_ = 0;
  std::vector<Keysym> keysyms_;
  std::array<std::vector<std::uint8_t>, 8> modifierKeys_;
  std::uint16_t altMask_ = 0;
  std::uint16_t numLockMask_ = 0;
  std::uint16_t groupMask_ = 0;  // Mode_switch
  bool lockIsCaps_ = true;       // Lock is Caps Lock, else Shift Lock (or nothing)
  bool lockIsShift_ = false;
};
