// What a host display offers the emulated adapter: a screen to present finished frames on and
// the keys typed at it. The adapter and the DOS services know nothing of the window library.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// A key as the keyboard BIOS gives it: a character code (0 for a key without one) and a scan
// code.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
};

struct InputEvent {
  enum class Kind { Key, Break };
  Kind kind = Kind::Key;
  BiosKey key;
};

// One finished frame: a colour index per pixel, and the 32-bit 0x00RRGGBB colour that each
// index shows through the palette and colour registers.
struct FrameView {
  std::span<const std::uint8_t> indices;
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 16> colours{};
};

class Display {
 public:
  virtual ~Display() = default;
  // The driver number of the adapter found: DriverVga when a screen can be shown at all.
  virtual std::int16_t DetectAdapter() = 0;
  // Makes a screen for frames of this size; false when none can be made.
  virtual bool OpenScreen(int width, int height) = 0;
  virtual void CloseScreen() = 0;
  // Blocks until a key or a break arrives. `frame` is what the screen must show meanwhile;
  // the display presents it now and again whenever the window needs it.
  virtual InputEvent WaitInput(const FrameView& frame) = 0;
  // True once when a break (Ctrl-Break, close button, a signal) has arrived since the last
  // call; never blocks.
  virtual bool TakeBreak() = 0;
};
