/*
 * Settles the font cell first, then the area free under the limit, the 4:3 picture inside it, and
 * last the centred cells that picture covers.
 */
#include "platform/host/terminal/terminal_fit.h"

#include <algorithm>

TerminalFit FitToTerminal(const TerminalSize& size, int rowsKept, PixelLimit limit) {
  TerminalFit fit;
  // Fewer pixels than cells would give a cell size of 0, which is divided by below.
  const bool measured = size.columns > 0 && size.rows > 0 && size.pixelWidth >= size.columns &&
                        size.pixelHeight >= size.rows;
  const int cellWidth = measured ? std::min(size.pixelWidth / size.columns, LargestCellPx) : 10;
  const int cellHeight = measured ? std::min(size.pixelHeight / size.rows, LargestCellPx) : 20;
  const int limitWidth = std::clamp(limit.width, 0, LargestPictureSidePx);
  const int limitHeight = std::clamp(limit.height, 0, LargestPictureSidePx);
  const int columns = std::min(size.columns, limitWidth / cellWidth);
  const int rows = std::min(size.rows - rowsKept, limitHeight / cellHeight);
  // Also taken when rowsKept exceeds the terminal's rows, which makes rows negative.
  if (columns < 1 || rows < 1) return fit;
  fit.cellWidth = cellWidth;
  fit.cellHeight = cellHeight;
  const int areaWidth = columns * cellWidth;
  const int areaHeight = rows * cellHeight;
  // An 80x23 area of 10x20 cells is 800x460, so scale is 0 and units 153, giving 612x459.
  const int scale = std::min(areaWidth / ReferenceWidthPx, areaHeight / ReferenceHeightPx);
  if (scale >= 1) {
    fit.width = ReferenceWidthPx * scale;
    fit.height = ReferenceHeightPx * scale;
  } else {
    // Shrunk to the narrower side, in whole pixels that keep 4:3 (a multiple of 4x3).
    const int units = std::max(1, std::min(areaWidth / 4, areaHeight / 3));
    fit.width = units * 4;
    fit.height = units * 3;
  }
  // Rounded up to count a partly covered cell (612 / 10 gives 62), and capped because the one-unit
  // minimum can exceed a tiny area.
  fit.columns = std::min(columns, (fit.width + cellWidth - 1) / cellWidth);
  fit.rows = std::min(rows, (fit.height + cellHeight - 1) / cellHeight);
  fit.column = (size.columns - fit.columns) / 2;
  fit.row = (size.rows - rowsKept - fit.rows) / 2;
  return fit;
}
