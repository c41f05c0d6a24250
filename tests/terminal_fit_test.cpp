// The 4:3 picture's place in a terminal of a given size.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/terminal/terminal_fit.h"

TEST(TerminalFit, WholeScaleCentredOrShrunk) {
  struct Case {
    const char* name;
    TerminalSize size;
    int rowsKept;
    PixelLimit limit;
    int cellWidth, cellHeight, width, height, columns, rows, column, row;
  };
  const Case cases[] = {
      // 1280x960 of 10x20 cells: 128x48, 2x fits in 1280x960 exactly.
      {"2x exactly", {128, 49, 1280, 980}, 1, {}, 10, 20, 1280, 960, 128, 48, 0, 0},
      // Wider than 4:3: the 1x picture centred, the rest left free.
      {"1x centred", {200, 30, 2000, 600}, 1, {}, 10, 20, 640, 480, 64, 24, 68, 2},
      // No pixel size given: 10x20 cells assumed; 80x24 less a row holds 230x172.5 → 4:3 units.
      {"shrunk, no pixels", {80, 24, 0, 0}, 1, {}, 10, 20, 612, 459, 62, 23, 9, 0},
      // Symbols keep no row: 9x18 cells, 100x40 → 900x720 → 1x.
      {"symbols", {100, 40, 900, 720}, 0, {}, 9, 18, 640, 480, 72, 27, 14, 6},
      // The most cells the kernel can say, no pixels: the canvas within 8192 a side (819x409
      // cells of 10x20), 12x in it, centred in all the cells.
      {"65535x65535 cells",
       {65535, 65535, 0, 0},
       1,
       {},
       10,
       20,
       7680,
       5760,
       768,
       288,
       32383,
       32623},
      // Cells of 65535 pixels (as an answer may say) are taken as 256: 32x32 of them in 8192.
      {"huge cells",
       {160, 48, 160 * 65535, 48 * 65535},
       1,
       {},
       256,
       256,
       7680,
       5760,
       30,
       23,
       65,
       12},
      // A terminal taking images of at most 1000x1000 (xterm's default) at 1920x1200: 1x.
      {"largest image 1000",
       {192, 60, 1920, 1200},
       1,
       {1000, 1000},
       10,
       20,
       640,
       480,
       64,
       24,
       64,
       17},
      {"largest image 2000",
       {192, 60, 1920, 1200},
       1,
       {2000, 2000},
       10,
       20,
       1280,
       960,
       128,
       48,
       32,
       5},
      // A limit past 8192 is 8192.
      {"limit past 8192",
       {1000, 1000, 20000, 40000},
       0,
       {100000, 100000},
       20,
       40,
       7680,
       5760,
       384,
       144,
       308,
       428},
  };
  for (const Case& c : cases) {
    const TerminalFit fit = FitToTerminal(c.size, c.rowsKept, c.limit);
    EXPECT_EQ(fit.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(fit.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(fit.width, c.width) << c.name;
    EXPECT_EQ(fit.height, c.height) << c.name;
    EXPECT_EQ(fit.width * 3, fit.height * 4) << c.name;
    EXPECT_EQ(fit.columns, c.columns) << c.name;
    EXPECT_EQ(fit.rows, c.rows) << c.name;
    EXPECT_EQ(fit.column, c.column) << c.name;
    EXPECT_EQ(fit.row, c.row) << c.name;
    EXPECT_LE(fit.columns * fit.cellWidth, std::min(c.limit.width, 8192)) << c.name;
    EXPECT_LE(fit.rows * fit.cellHeight, std::min(c.limit.height, 8192)) << c.name;
  }
  // No room at all: nothing drawn.
  EXPECT_EQ(FitToTerminal({80, 1, 800, 20}, 1).columns, 0);
  EXPECT_EQ(FitToTerminal({0, 0, 0, 0}, 0).columns, 0);
}
