// What a host display offers the emulated machine: a screen to present finished frames on and
// the keys typed at it. A display knows nothing of the emulation: it is handed a frame of
// colour indices with the 16 colours they show, and it hands over keys as the keyboard BIOS
// codes them.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A screen's title until a picture is shown; then "TARVENOX - NAME.EXT".
constexpr std::string_view ProgramTitle = "TARVENOX";

// A key as the keyboard BIOS gives it: a character code (0 for a key without one) and a scan
// code.
struct BiosKey {
  std::uint8_t character = 0;
  std::uint8_t scan = 0;
  bool operator==(const BiosKey&) const = default;
};

// Where a display delivers what was typed: the emulated keyboard.
class InputSink {
 public:
  virtual ~InputSink() = default;
  // A key press; `repeat` when it is the key's own auto-repeat.
  virtual void KeyTyped(BiosKey key, bool repeat) = 0;
  // Ctrl-Break: Ctrl+Pause or Ctrl+C at the window, its close button.
  virtual void BreakTyped() = 0;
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
  // Whether a screen can be shown at all (a window system can be reached).
  virtual bool CanShowScreen() = 0;
  // Makes a screen for frames of this size; false when none can be made.
  virtual bool OpenScreen(int width, int height) = 0;
  virtual void CloseScreen() = 0;
  // Titles the screen (its window) from now on; a screen opened later starts as ProgramTitle.
  virtual void SetTitle(std::string_view title) = 0;
  // Shows `frame` now: the program waits for a key with it on screen.
  virtual void Present(const FrameView& frame) = 0;
  // Blocks until something was typed and hands it to `input`. `frame` is what the screen
  // shows meanwhile, presented again whenever the window needs it.
  virtual void WaitInput(const FrameView& frame, InputSink& input) = 0;
  // Hands what was typed since the last look to `input`; never blocks.
  virtual void PollInput(InputSink& input) = 0;
  // Makes a WaitInput that sleeps return, or the next one return at once: a break came from
  // outside (SIGINT, SIGTERM). Called from a signal handler, so it may do only what is
  // async-signal-safe, such as writing to a pipe.
  virtual void WakeFromSignal() {}
};
