/*
 * Keeps the suggested size apart from the size in force. Suggested only records, Settle turns the
 * record into the current size, and Scale and BufferSize are worked out from that size and the
 * output's scale whenever asked.
 */
#include "platform/host/wayland/wayland_window_size.h"

#include <algorithm>
#include <cstring>

#include "platform/host/picture_rect.h"

namespace {

// xdg_toplevel's state value for full screen.
constexpr std::uint32_t FullScreenState = 2;

// The comparison is made in 64 bits so that all three arguments share one type. With a range from
// 0, -5 gives 0.
int Within(std::int32_t value, int least, int most) {
  return static_cast<int>(std::clamp<std::int64_t>(value, least, most));
}

}  // namespace

void WaylandWindowSize::OutputMode(std::int32_t width, std::int32_t height) {
  mode_ = {Within(width, 0, LargestPictureSidePx * LargestOutputScale),
           Within(height, 0, LargestPictureSidePx * LargestOutputScale)};
}

// At least 1, since DefaultSize divides by it.
void WaylandWindowSize::OutputScale(std::int32_t scale) {
  outputScale_ = Within(scale, 1, LargestOutputScale);
}

void WaylandWindowSize::Suggested(std::int32_t width, std::int32_t height,
                                  std::span<const std::uint8_t> states) {
  suggested_ = {Within(width, 0, LargestPictureSidePx), Within(height, 0, LargestPictureSidePx)};
  suggestedFullScreen_ = false;
  // An incomplete value at the end is ignored: 10 bytes hold two states.
  for (std::size_t at = 0; at + sizeof(std::uint32_t) <= states.size();
       at += sizeof(std::uint32_t)) {
    std::uint32_t state = 0;
    // Copied because the bytes need not be aligned for a 32-bit read.
    std::memcpy(&state, states.data() + at, sizeof state);
    suggestedFullScreen_ = suggestedFullScreen_ || state == FullScreenState;
  }
}

bool WaylandWindowSize::Settle() {
  const SurfaceSize before = size_;
  const int scaleBefore = Scale();
  // A side of 0 is the client's to choose: the size it had, or the default at first.
  const SurfaceSize keep = settled_ ? size_ : DefaultSize();
  // Each side is chosen alone: 300x0 suggested to a window settled at 800x600 gives 640x600, the
  // width raised to the minimum and the height kept.
  size_ = {std::clamp(suggested_.width ? suggested_.width : keep.width, ReferenceWidthPx,
                      LargestPictureSidePx),
           std::clamp(suggested_.height ? suggested_.height : keep.height, ReferenceHeightPx,
                      LargestPictureSidePx)};
  fullScreen_ = suggestedFullScreen_;
  // The first settling counts as a change even if the size comes out equal.
  const bool changed = !settled_ || size_ != before || Scale() != scaleBefore;
  settled_ = true;
  return changed;
}

// The mode is in output pixels, so it is divided by the scale first: 3840x2160 at scale 2 is
// judged as 1920x1080.
SurfaceSize WaylandWindowSize::DefaultSize() const {
  const int scale = DefaultWindowScale(mode_.width / outputScale_, mode_.height / outputScale_);
  return {std::min(ReferenceWidthPx * scale, LargestPictureSidePx),
          std::min(ReferenceHeightPx * scale, LargestPictureSidePx)};
}

// Steps down from the output's scale until the longer side fits in device pixels, ending at 1 at
// the lowest. Both sides share the result, so the picture keeps its proportions.
int WaylandWindowSize::Scale() const {
  int scale = outputScale_;
  while (scale > 1 && std::max(size_.width, size_.height) * scale > LargestPictureSidePx) --scale;
  return scale;
}

SurfaceSize WaylandWindowSize::BufferSize() const {
  const int scale = Scale();
  return {size_.width * scale, size_.height * scale};
}
