/*
 * Computes cell size, then picture size, then the centred block of cells that covers it.
 */
#include "platform/host/terminal/terminal_fit.h"

#include <algorithm>

#include "platform/host/picture_rect.h"

TerminalFit FitToTerminal(const TerminalSize& size, int rowsKept) {
  TerminalFit fit;
  const int rows = size.rows - rowsKept;
  if (size.columns < 1 || rows < 1) return fit;
  // Less than one pixel per cell would divide to a zero cell size, so the assumed size is used.
  const bool measured = size.pixelWidth >= size.columns && size.pixelHeight >= size.rows;
  fit.cellWidth = measured ? size.pixelWidth / size.columns : 10;
  fit.cellHeight = measured ? size.pixelHeight / size.rows : 20;
  const long areaWidth = static_cast<long>(size.columns) * fit.cellWidth;
  const long areaHeight = static_cast<long>(rows) * fit.cellHeight;
  // 80x24 cells of 10x20 with one row kept give 800x460 pixels: scale 0, so 153 units make
  // 612x459, in 62x23 cells from column 9.
  const long scale = std::min(areaWidth / ReferenceWidthPx, areaHeight / ReferenceHeightPx);
  if (scale >= 1) {
    fit.width = static_cast<int>(ReferenceWidthPx * scale);
    fit.height = static_cast<int>(ReferenceHeightPx * scale);
  } else {
    // Shrunk to the narrower side, in whole pixels that keep 4:3 (a multiple of 4x3).
    const long units = std::max(1L, std::min(areaWidth / 4, areaHeight / 3));
    fit.width = static_cast<int>(units * 4);
    fit.height = static_cast<int>(units * 3);
  }
  // Rounded up so a partly covered cell counts, but never beyond the cells available.
  fit.columns = std::min(size.columns, (fit.width + fit.cellWidth - 1) / fit.cellWidth);
  fit.rows = std::min(rows, (fit.height + fit.cellHeight - 1) / fit.cellHeight);
  fit.column = (size.columns - fit.columns) / 2;
  fit.row = (rows - fit.rows) / 2;
  return fit;
}
