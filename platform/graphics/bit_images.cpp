// Bit images on the screen: their size and drawing them in copy mode.
#include <algorithm>

#include "image/bit_image.h"
#include "platform/graphics.h"
#include "platform/graphics/not_initialized.h"
#include "platform/machine/machine.h"

std::uint16_t BitImageBytes(int x1, int y1, int x2, int y2) {
  if (!TheMachine().adapter.active) StopNotInitialized();
  if (x2 < x1 || y2 < y1) return 0;
  return BitImageCount(static_cast<std::uint32_t>(x2 - x1), static_cast<std::uint32_t>(y2 - y1));
}

void DrawBitImage(int x, int y, std::span<const std::uint8_t> image, int mode) {
  Adapter& adapter = TheMachine().adapter;
  std::optional<BitImageHeader> header = ReadBitImageHeader(image);
  // Only copying is drawn; an image that would stick out on the right is not drawn at all.
  if (!adapter.active || !header || mode != CopyPut) return;
  Frame& frame = adapter.frame;
  if (x < 0 || y < 0 || y >= frame.height ||
      static_cast<std::int64_t>(x) + header->lastColumn >= frame.width) {
    return;
  }
  // Cut at the screen's last row; the rows below it are never read.
  const int rows = static_cast<int>(
      std::min<std::uint32_t>(header->Height(), static_cast<std::uint32_t>(frame.height - y)));
  frame.MarkWritten(y, y + rows);
  std::uint8_t* topLeft = frame.indices.data() + static_cast<std::size_t>(y) * frame.width + x;
  DecodeBitImageRows(image, rows, topLeft, static_cast<std::size_t>(frame.width));
}
