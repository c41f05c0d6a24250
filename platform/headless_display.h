// A display without a window, for tests: keys come from a script, and every frame the program
// waits on is kept for inspection.
#pragma once

#include <deque>
#include <vector>

#include "platform/display.h"

// A frame as it was on screen at one key wait.
struct ShownFrame {
  std::vector<std::uint8_t> indices;
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 16> colours{};
};

class HeadlessDisplay : public Display {
 public:
  // What DetectAdapter finds (a VGA unless told otherwise), and whether a screen can be made.
  std::int16_t adapter = 9;
  bool screenCanOpen = true;
  // Keys given to the waits in turn; a wait after the last one gets a break, so no run hangs.
  std::deque<InputEvent> script;
  // Filled by the run.
  std::vector<ShownFrame> waits;
  int screensOpened = 0;
  int screensClosed = 0;
  bool screenOpen = false;

  void Keys(std::initializer_list<BiosKey> keys);

  std::int16_t DetectAdapter() override { return adapter; }
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  InputEvent WaitInput(const FrameView& frame) override;
  bool TakeBreak() override { return false; }
};

// Keys as the keyboard BIOS gives them.
namespace keys {
constexpr BiosKey Enter{13, 28};
constexpr BiosKey Esc{27, 1};
constexpr BiosKey PgDn{0, 81};
constexpr BiosKey F10{0, 68};
constexpr BiosKey AltX{0, 45};
constexpr BiosKey Minus{'-', 12};
constexpr BiosKey CapitalD{'D', 32};
constexpr BiosKey CapitalQ{'Q', 16};
constexpr BiosKey LetterA{'a', 30};
}  // namespace keys
