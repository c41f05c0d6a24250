// SDL keyboard events as the keyboard BIOS gives them: a character code and a scan code. Pure
// code over event structs: no window, no SDL call.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/bios_keys.h"
#include "platform/host/display.h"

union SDL_Event;
struct SDL_KeyboardEvent;

// What one key press means, from the event alone (the BIOS table is backend-neutral).
KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press);

// Turns SDL's key events into BIOS keys for the emulated keyboard. A printable character
// arrives as a key press and then the text it typed (with Shift, Caps Lock and the layout
// applied); the translator pairs them.
class SdlKeyTranslator {
 public:
  enum class Action { None, ToggleFullScreen };
  // Takes one event; keys and breaks go to `input`, focus changes are noted, other events are
  // left alone.
  Action Feed(const SDL_Event& event, InputSink& input);
  void Reset();

 private:
  // The scan code that the next text input belongs to, after a printable key press, and
  // whether that press was an auto-repeat.
  std::optional<std::uint8_t> textScan_;
  bool textRepeat_ = false;
  // When the window last gained the keyboard focus (SDL ticks).
  std::optional<std::uint32_t> focusGainedMs_;
};
