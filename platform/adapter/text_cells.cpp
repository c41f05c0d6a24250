/*
 * Paints a character cell straight into the frame's indices, one byte per pixel.
 */
#include "platform/adapter/text_cells.h"

#include "platform/adapter/console_font.h"

#include <algorithm>

void DrawTextCell(Adapter& adapter, int column, int row, std::uint8_t character,
                  std::uint8_t colour) {
  const int cellHeight = CellHeightPx(adapter.mode);
  const std::uint8_t* glyph =
      cellHeight == 14 ? ConsoleFont8x14[character] : ConsoleFont8x16[character];
  const int x0 = (column - 1) * CellWidthPx;
  const int y0 = (row - 1) * cellHeight;
  Frame& frame = adapter.frame;
  // A cell crossing a side edge is dropped whole; one crossing the bottom is clipped.
  if (x0 < 0 || x0 + CellWidthPx > frame.width || y0 < 0) return;
  // Below the frame, top >= bottom, which MarkWritten ignores.
  frame.MarkWritten(y0, std::min(y0 + cellHeight, frame.height));
  for (int y = 0; y < cellHeight && y0 + y < frame.height; ++y) {
    std::uint8_t* pixel =
        frame.indices.data() + static_cast<std::size_t>(y0 + y) * frame.width + x0;
    for (int x = 0; x < CellWidthPx; ++x) pixel[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}
