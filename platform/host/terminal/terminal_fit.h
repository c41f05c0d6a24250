// Where the emulated screen goes in a terminal: a 4:3 picture fitted to the terminal's cells,
// measured in the pixels of the terminal's font cells.
#pragma once

#include "platform/host/picture_rect.h"

// A terminal's size as TIOCGWINSZ gives it; the pixel sizes are 0 where the terminal does not
// say.
struct TerminalSize {
  int columns = 0;
  int rows = 0;
  int pixelWidth = 0;
  int pixelHeight = 0;
};

// The largest font cell taken from a terminal: far above any font on an 8K screen, and small
// enough that a cell's pixels never make a canvas of gigabytes.
constexpr int LargestCellPx = 256;

// The most pixels a picture may take in the terminal (the largest image it accepts); never
// beyond LargestPictureSidePx, whatever is asked.
struct PixelLimit {
  int width = LargestPictureSidePx;
  int height = LargestPictureSidePx;
};

struct TerminalFit {
  // The font cell in pixels (assumed 10x20, the common shape, when the terminal does not say).
  int cellWidth = 0;
  int cellHeight = 0;
  // The cells the picture is drawn in, and where they start (0-based, centred).
  int columns = 0;
  int rows = 0;
  int column = 0;
  int row = 0;
  // The 4:3 picture in pixels, at the top left of those cells (it fills them to within a cell).
  int width = 0;
  int height = 0;
};

// `rowsKept` rows are left free at the bottom (a picture of pixels drawn into the last row
// would scroll the screen). The picture is the largest whole multiple of 640x480 that fits, at
// least 1x, as a window's is; in a terminal too small for that it is shrunk, still 4:3. The
// cells drawn in (columns x cellWidth by rows x cellHeight) stay within `limit`, and the cell
// within LargestCellPx, whatever size the terminal gives. An empty fit (no columns) when not
// even one cell is free.
TerminalFit FitToTerminal(const TerminalSize& size, int rowsKept, PixelLimit limit = {});
