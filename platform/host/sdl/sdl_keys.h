// SDL keyboard events as physical presses for the keyboard BIOS. Pure code over event structs:
// no window, no SDL call.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/host/display.h"
#include "platform/host/sdl/host_key_event.h"

union SDL_Event;
struct SDL_KeyboardEvent;

// Turns SDL's key events into presses and releases for the emulated keyboard. A printable
// character arrives as a key press and then the text it typed (with Shift, Caps Lock and the
// layout applied); the translator pairs them, so a press is handed over once its text came,
// or the next key event, or Flush, says none will.
//
// A key that the window system reports held down when the window gained the focus was pressed
// for another window (the Enter that started the program from a terminal, say): until it is
// released, its presses (the first of them, and the window system's own repeats) are handed
// over as held at the focus. Every other press counts, however late the program takes it.
class SdlKeyTranslator {
 public:
  enum class Action { None, ToggleFullScreen };
  // Takes one event; presses, releases and the loss of the focus go to `input`, the window
  // system's own word on the keys is noted, other events are left alone.
  Action Feed(const SDL_Event& event, InputSink& input);
  // Hands over a press still waiting for its text: no more events came with it.
  void Flush(InputSink& input);
  // The window system's own word on the keys, as it comes before SDL's events of the same
  // moment.
  void Host(const HostKeyEvent& event);
  void Reset();

 private:
  Action KeyDown(const SDL_KeyboardEvent& press);
  void KeyUp(const SDL_KeyboardEvent& release, InputSink& input);

  // The press that the next text input belongs to.
  std::optional<KeyPress> pending_;
  // The keys held since the window gained the focus, and the key of the press that SDL's next
  // key event stands for.
  std::bitset<256> heldSinceFocus_;
  std::optional<std::uint8_t> hostPress_;
};
