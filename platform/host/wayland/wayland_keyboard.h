// The compositor's keyboard as physical presses for the keyboard BIOS: its keymap (through
// libxkbcommon), the modifiers it reports, the keys held, and the repeat of a held key, which a
// Wayland client makes itself from the compositor's rate and delay. Pure of the connection, so
// that tests and the fuzzer drive it with what a compositor may send; every value is bounded
// here, where it enters.
#pragma once

#include <bitset>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/host/display.h"

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

// A keymap longer than this is refused before it is mapped: a real one is some 60 KB.
constexpr std::uint32_t MaxKeymapBytes = 1u << 20;

struct KeyRepeat {
  std::uint32_t delayMs = 0;
  std::uint32_t intervalMs = 0;
};

class WaylandKeyboard {
 public:
  enum class Action { None, ToggleFullScreen };

  WaylandKeyboard();
  ~WaylandKeyboard();
  WaylandKeyboard(const WaylandKeyboard&) = delete;
  WaylandKeyboard& operator=(const WaylandKeyboard&) = delete;

  // wl_keyboard.keymap. `fd` is closed here in every case. Refused (false, the keymap before
  // kept) unless it is an XKB keymap of 1 to MaxKeymapBytes bytes that its file holds whole.
  bool TakeKeymap(std::uint32_t format, int fd, std::uint32_t size);
  bool HasKeymap() const { return keymap_ != nullptr; }
  // wl_keyboard.modifiers.
  void Modifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                 std::uint32_t group);
  // wl_keyboard.repeat_info: keys a second (0: none) and the delay before the first, in ms.
  void RepeatInfo(std::int32_t rate, std::int32_t delayMs);
  // wl_keyboard.enter: the keys held already, as a list of 32-bit Linux input codes
  // `keyBytes` long. They were pressed for another window: their presses and repeats are
  // reported as held at the focus until they are released.
  void Entered(std::span<const std::uint8_t> keyBytes);
  // wl_keyboard.leave.
  void Left(InputSink& input);
  // wl_keyboard.key, by its Linux input code; nothing while no keymap was taken.
  Action Key(std::uint32_t key, bool pressed, InputSink& input);
  // The repeat of the key held last, while one repeats.
  std::optional<KeyRepeat> Repeating() const;
  // Its next repeat.
  void Repeat(InputSink& input);

  // The press of the key with this Linux input code, with the modifiers in force.
  KeyPress PressOf(std::uint32_t key) const;

 private:
  static constexpr std::uint32_t KeyCount = 248;  // Linux input codes that X key codes can hold
  KeyPlace PlaceOf(std::uint32_t key) const;
  bool AltHeld() const;
  void Reset();

  xkb_context* context_ = nullptr;
  xkb_keymap* keymap_ = nullptr;
  xkb_state* state_ = nullptr;
  // Whether the keymap's key codes are the Linux input codes plus 8, as a real keyboard's
  // are; a virtual keyboard's (a typing tool's) are its own, and its keys are then placed by
  // the symbol they type.
  bool codesArePlaces_ = true;
  std::bitset<KeyCount> held_;
  std::bitset<KeyCount> heldFromBefore_;
  std::optional<std::uint32_t> repeating_;
  // wl_keyboard's conventional values until the compositor sends its own.
  std::int32_t rate_ = 25;
  std::int32_t delayMs_ = 600;
};
