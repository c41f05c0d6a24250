// SDL keyboard events as the keyboard BIOS gives them: a character code and a scan code, in a
// buffer of typed-ahead keys. Pure code over event structs: no window, no SDL call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "platform/display.h"

union SDL_Event;
struct SDL_KeyboardEvent;

// What one key press means, from the event alone.
struct KeyMeaning {
  enum class Kind {
    Ignored,           // a modifier, or a key the BIOS gives nothing for
    Key,               // `key` as it stands
    Text,              // a printable key: its character follows as text input, with `key.scan`
    Break,             // Ctrl-Break
    ToggleFullScreen,  // Alt+Enter, taken by the platform
  };
  Kind kind = Kind::Ignored;
  BiosKey key;
};

KeyMeaning TranslateKeyDown(const SDL_KeyboardEvent& press);

// The BIOS key buffer, fed with SDL events. A printable character arrives as a key press and
// then the text it typed (with Shift, Caps Lock and the layout applied); the buffer pairs them.
class SdlKeyBuffer {
 public:
  // As many keys as the BIOS buffer holds; keys typed beyond it are dropped, as there.
  static constexpr std::size_t Capacity = 15;

  enum class Action { None, Break, ToggleFullScreen };
  // Takes one event; key and text events fill the buffer, focus changes are noted, other
  // events are left alone.
  Action Feed(const SDL_Event& event);

  bool Empty() const { return keys_.empty(); }
  std::size_t Size() const { return keys_.size(); }
  BiosKey Pop();
  void Clear();

 private:
  void Push(BiosKey key);

  std::deque<BiosKey> keys_;
  // The scan code that the next text input belongs to, after a printable key press.
  std::optional<std::uint8_t> textScan_;
  // When the window last gained the keyboard focus (SDL ticks).
  std::optional<std::uint32_t> focusGainedMs_;
};
