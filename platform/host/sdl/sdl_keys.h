// SDL keyboard events as the keyboard BIOS gives them: a character code and a scan code. Pure
// code over event structs: no window, no SDL call.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>

#include "platform/host/bios_keys.h"
#include "platform/host/display.h"
#include "platform/host/sdl/host_key_event.h"

union SDL_Event;
struct SDL_KeyboardEvent;

// What one key press means, from the event alone (the BIOS table is backend-neutral).
KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press);

// Turns SDL's key events into BIOS keys for the emulated keyboard. A printable character
// arrives as a key press and then the text it typed (with Shift, Caps Lock and the layout
// applied); the translator pairs them. Alt held while keypad digits are typed composes a
// character code, given when Alt is released.
//
// A key that the window system reports held down when the window gained the focus was pressed
// for another window (the Enter that started the program from a terminal, say): until it is
// released, its presses (the first of them, and the window system's own repeats) are none.
// Every other press counts, however late the program takes it.
class SdlKeyTranslator {
 public:
  enum class Action { None, ToggleFullScreen };
  // Takes one event; keys and breaks go to `input`, the window system's own word on the keys
  // is noted, other events are left alone.
  Action Feed(const SDL_Event& event, InputSink& input);
  // The window system's own word on the keys, as it comes before SDL's events of the same
  // moment.
  void Host(const HostKeyEvent& event);
  void Reset();

 private:
  Action KeyDown(const SDL_KeyboardEvent& press, InputSink& input);
  void KeyUp(const SDL_KeyboardEvent& release, InputSink& input);

  // The scan code that the next text input belongs to, after a printable key press, and
  // whether that press was an auto-repeat.
  std::optional<std::uint8_t> textScan_;
  bool textRepeat_ = false;
  // The keys held since the window gained the focus, and the key of the press that SDL's next
  // key event stands for.
  std::bitset<256> heldSinceFocus_;
  std::optional<std::uint8_t> hostPress_;
  // The character code being composed on the keypad while Alt is held.
  AltKeypadCode altCode_;
};
