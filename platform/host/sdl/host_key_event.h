// What the window system itself says about the keys, beyond SDL's events. Kept apart from the
// display interface because Xlib's names (Display, None) clash with this program's.
#pragma once

#include <bitset>
#include <cstdint>

union SDL_Event;

// The keys the window system reports held down as the window gains the focus (X11's keymap
// state, sent right after the focus), and the key behind each press and release, by its host
// key code.
struct HostKeyEvent {
  enum class Kind { None, Pressed, Released, HeldAtFocus };
  Kind kind = Kind::None;
  std::uint8_t code = 0;  // of a press or a release
  std::bitset<256> held;  // by host key code, at the focus
};

// The window system's word on the keys in an SDL_SYSWMEVENT; Kind::None for any other event
// (sdl_x11_connection.cpp).
HostKeyEvent HostKeyEventOf(const SDL_Event& event);
