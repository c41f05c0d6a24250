// The 4:3 picture's place in a terminal of a given size.
#include <gtest/gtest.h>

#include "platform/host/terminal/terminal_fit.h"

TEST(TerminalFit, WholeScaleCentredOrShrunk) {
  struct Case {
    const char* name;
    TerminalSize size;
    int rowsKept;
    int cellWidth, cellHeight, width, height, columns, rows, column, row;
  };
  const Case cases[] = {
      // 1280x960 of 10x20 cells: 128x48, 2x fits in 1280x960 exactly.
      {"2x exactly", {128, 49, 1280, 980}, 1, 10, 20, 1280, 960, 128, 48, 0, 0},
      // Wider than 4:3: the 1x picture centred, the rest left free.
      {"1x centred", {200, 30, 2000, 600}, 1, 10, 20, 640, 480, 64, 24, 68, 2},
      // No pixel size given: 10x20 cells assumed; 80x24 less a row holds 230x172.5 → 4:3 units.
      {"shrunk, no pixels", {80, 24, 0, 0}, 1, 10, 20, 612, 459, 62, 23, 9, 0},
      // Symbols keep no row: 9x18 cells, 100x40 → 900x720 → 1x.
      {"symbols", {100, 40, 900, 720}, 0, 9, 18, 640, 480, 72, 27, 14, 6},
  };
  for (const Case& c : cases) {
    const TerminalFit fit = FitToTerminal(c.size, c.rowsKept);
    EXPECT_EQ(fit.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(fit.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(fit.width, c.width) << c.name;
    EXPECT_EQ(fit.height, c.height) << c.name;
    EXPECT_EQ(fit.width * 3, fit.height * 4) << c.name;
    EXPECT_EQ(fit.columns, c.columns) << c.name;
    EXPECT_EQ(fit.rows, c.rows) << c.name;
    EXPECT_EQ(fit.column, c.column) << c.name;
    EXPECT_EQ(fit.row, c.row) << c.name;
  }
  // No room at all: nothing drawn.
  EXPECT_EQ(FitToTerminal({80, 1, 800, 20}, 1).columns, 0);
  EXPECT_EQ(FitToTerminal({0, 0, 0, 0}, 0).columns, 0);
}
