// The window's size as the compositor and the program settle it: the compositor's suggestion
// (0 for "the client chooses"), the default from the output's mode, the 640x480 minimum and the
// largest side, full screen, and the buffer's size in the device's pixels at the output's
// scale. Every number the compositor sends is bounded here, where it enters: no side is larger
// than LargestPictureSidePx, in surface or in device pixels, before a buffer is made.
#pragma once

#include <cstdint>
#include <span>

#include "platform/host/picture_rect.h"

// The largest output scale drawn at the device's pixels; a larger one is drawn at this.
constexpr int LargestOutputScale = 4;

struct SurfaceSize {
  int width = 0;
  int height = 0;
  bool operator==(const SurfaceSize&) const = default;
};

class WaylandWindowSize {
 public:
  // wl_output.mode with the current flag, in the output's pixels.
  void OutputMode(std::int32_t width, std::int32_t height);
  // wl_output.scale of the output the surface shows on; the buffer follows it at once.
  void OutputScale(std::int32_t scale);
  // xdg_toplevel.configure: a size to take when the surface's configure comes, and the
  // states, a list of 32-bit values `stateBytes` long.
  void Suggested(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> states);
  // xdg_surface.configure: the suggestion holds. Whether the size or scale changed.
  bool Settle();

  // The largest whole multiple of 640x480 that fits the output, in surface pixels.
  SurfaceSize DefaultSize() const;
  SurfaceSize Size() const { return size_; }
  // The device pixels a surface pixel covers, so that the buffer stays within the largest side.
  int Scale() const;
  SurfaceSize BufferSize() const;
  bool FullScreen() const { return fullScreen_; }
  bool Settled() const { return settled_; }

 private:
  SurfaceSize mode_;
  int outputScale_ = 1;
  SurfaceSize suggested_;
  bool suggestedFullScreen_ = false;
  bool fullScreen_ = false;
  SurfaceSize size_;
  bool settled_ = false;
};
