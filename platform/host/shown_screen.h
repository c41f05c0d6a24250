// What the window shows now, so that a present sends only the rows of the frame that changed:
// paging from one picture to the next leaves the background and much of the panel as they
// were, and a fresh window is black already.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/display.h"

// Frame rows [first, last).
struct RowRun {
  int first = 0;
  int last = 0;
  bool operator==(const RowRun&) const = default;
};

class ShownScreen {
 public:
  // The window holds nothing known: the next frame goes whole.
  void Forget();
  // The window was cleared to black, as a fresh window is.
  void Cleared();
  // The runs of `frame`'s rows that differ on screen from what it shows (all of them when
  // `whole`), and notes `frame` as shown.
  std::vector<RowRun> Changes(const FrameView& frame, bool whole);
  // Whether the last Changes sent the frame whole or onto a cleared window, not relying on
  // what was shown before.
  bool LastWasComplete() const { return lastComplete_; }
  // Whether the last Changes went onto a window cleared to black.
  bool LastOntoBlack() const { return lastOntoBlack_; }

 private:
  enum class Known { Nothing, Black, Frame };
  Known known_ = Known::Nothing;
  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint8_t> indices_;
  std::array<std::uint32_t, 16> colours_{};
  bool lastComplete_ = true;
  bool lastOntoBlack_ = false;
};
