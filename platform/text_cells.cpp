// Characters on the graphics screen as the video BIOS writes them: a whole 8-pixel cell, the
// glyph in the text colour and the rest in colour 0.
#include "platform/adapter_state.h"
#include "platform/console_font.h"

int CellHeightPx(const Adapter& adapter) {
  return adapter.mode == 1 ? 14 : 16;
}

void DrawTextCell(Adapter& adapter, int column, int row, std::uint8_t character,
                  std::uint8_t colour) {
  const int cellHeight = CellHeightPx(adapter);
  const std::uint8_t* glyph =
      cellHeight == 14 ? ConsoleFont8x14[character] : ConsoleFont8x16[character];
  const int x0 = (column - 1) * 8;
  const int y0 = (row - 1) * cellHeight;
  Frame& frame = adapter.frame;
  if (x0 < 0 || x0 + 8 > frame.width || y0 < 0) return;
  for (int y = 0; y < cellHeight && y0 + y < frame.height; ++y) {
    std::uint8_t* pixel =
        frame.indices.data() + static_cast<std::size_t>(y0 + y) * frame.width + x0;
    for (int x = 0; x < 8; ++x) pixel[x] = (glyph[y] & (0x80 >> x)) ? colour : 0;
  }
}
