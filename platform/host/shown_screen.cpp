/*
 * Compares each new frame with a kept copy of the last one and turns the rows that differ into
 * runs to send. Forget and Cleared only change what is taken as known, and Changes picks its test
 * for a row by that. Changes notes the frame as shown before anything is sent, so a caller that
 * drops the runs must call Forget.
 */
#include "platform/host/shown_screen.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs closer than this are sent as one: a request costs more than a few rows.
constexpr int MergeGapRows = 4;

bool AllZero(const std::uint8_t* row, std::size_t width) {
  // A row equal to itself shifted by one byte repeats its first byte throughout. The width must be
  // at least 1, or width - 1 wraps.
  return row[0] == 0 && std::memcmp(row, row + 1, width - 1) == 0;
}

}  // namespace

void ShownScreen::Forget() {
  known_ = Known::Nothing;
}

void ShownScreen::Cleared() {
  known_ = Known::Black;
}

std::vector<RowRun> ShownScreen::Changes(const FrameView& frame, bool whole) {
  const auto width = static_cast<std::size_t>(frame.width);
  const int height = frame.height;
  std::vector<RowRun> runs;
  if (width == 0 || height <= 0 || frame.indices.size() < width * height) return runs;

  const bool sameSize = frame.width == width_ && frame.height == height_;
  lastComplete_ = whole || known_ != Known::Frame || !sameSize;
  lastOntoBlack_ = known_ == Known::Black;
  // Indices whose colour is not what the screen shows for them.
  std::array<bool, 256> recoloured{};
  bool anyRecoloured = false;
  if (known_ == Known::Frame && sameSize) {
    for (std::size_t i = 0; i < 256; ++i) {
      // Indices from 16 up have no colour to compare, so rows holding one go again once one of the
      // 16 changes.
      recoloured[i] = i >= 16 || frame.colours[i] != colours_[i];
      anyRecoloured = anyRecoloured || (i < 16 && recoloured[i]);
    }
  }

  auto rowChanged = [&](int y) {
    const std::uint8_t* row = frame.indices.data() + static_cast<std::size_t>(y) * width;
    if (whole || known_ == Known::Nothing || (known_ == Known::Frame && !sameSize)) return true;
    if (known_ == Known::Black) return frame.colours[0] != 0 || !AllZero(row, width);
    const std::uint8_t* before = indices_.data() + static_cast<std::size_t>(y) * width;
    if (std::memcmp(row, before, width) != 0) return true;
    if (!anyRecoloured) return false;
    if (!recoloured[0] && AllZero(row, width)) return false;
    return std::any_of(row, row + width, [&](std::uint8_t index) { return recoloured[index]; });
  };

  for (int y = 0; y < height; ++y) {
    if (!rowChanged(y)) continue;
    // The run's last is exclusive, so this counts the unchanged rows between: after {0, 1}, row 5
    // extends the run to {0, 6}, while row 6 would start a new one.
    if (!runs.empty() && y - runs.back().last <= MergeGapRows) {
      runs.back().last = y + 1;
    } else {
      runs.push_back({y, y + 1});
    }
  }

  known_ = Known::Frame;
  width_ = frame.width;
  height_ = frame.height;
  indices_.assign(frame.indices.begin(), frame.indices.begin() + width * height);
  colours_ = frame.colours;
  return runs;
}
