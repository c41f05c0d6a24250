// Text on the graphics screen as the video BIOS writes it, and on the console while graphics
// is inactive.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/text_cells.h"
#include "platform/graphics.h"
#include "platform/system.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

namespace {

// Has to differ from both 0 and TextColour: OnlyCellsWritten tells an untouched pixel from a
// written one by this value alone.
constexpr std::uint8_t Marker = 9;  // what the screen holds before the text is written
constexpr std::uint8_t TextColour = 14;

// A run with graphics in `mode`, the screen filled with Marker, then `run`.
void (*textBody)() = nullptr;
// Runs once graphics is up, so the fill covers a frame that already has its size. The fill must
// come before textBody, or it would wipe out the text under test.
void MarkThenRunBody() {
  std::fill(TheAdapter().frame.indices.begin(), TheAdapter().frame.indices.end(), Marker);
  SetTextColour(TextColour);
  textBody();
}

// The body reaches MarkThenRunBody through textBody because RunWithGraphics is handed a plain
// function. For the same reason the lambdas passed here capture nothing.
Frame RunOnScreen(void (*run)(), std::int16_t mode = ModeVgaHigh) {
  textBody = run;
  return RunWithGraphics(MarkThenRunBody, mode).frame;
}

// Both count from 1, as PlaceCursor does.
struct Cell {
  int column;
  int row;
};

// True when exactly the pixels of these cells differ from Marker, each cell holding only
// colour 0 and TextColour with at least one pixel of the latter.
::testing::AssertionResult OnlyCellsWritten(const Frame& frame, int cellHeightPx,
                                            std::vector<Cell> cells) {
  std::vector<int> textPixels(cells.size(), 0);
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) {
      const std::uint8_t index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
      std::size_t cell = 0;
      // Finds the listed cell that holds this pixel, or stops at cells.size() when none does. With
      // 16-pixel cells, pixel (432, 304) gives column 432 / 8 + 1 = 55 and row 304 / 16 + 1 = 20.
      while (cell < cells.size() &&
             !(x / 8 + 1 == cells[cell].column && y / cellHeightPx + 1 == cells[cell].row)) {
        ++cell;
      }
      if (cell == cells.size()) {
        if (index != Marker) {
          return ::testing::AssertionFailure() << "pixel " << x << "," << y << " outside";
        }
      } else if (index == TextColour) {
        // A pixel still at Marker inside a listed cell falls through to the failure below, so the
        // background has to be written as well as the glyph.
        ++textPixels[cell];
      } else if (index != 0) {
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << " has colour " << int{index};
      }
    }
  }
  // A cell filled with colour 0 alone passes the pixel loop, so missing glyphs are caught here.
  for (std::size_t cell = 0; cell < cells.size(); ++cell) {
    if (textPixels[cell] == 0) {
      return ::testing::AssertionFailure()
             << "cell " << cells[cell].column << "," << cells[cell].row << " is blank";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(TextCells, PanelCellBeginsWhereTheModeSaysAndHoldsOnlyTwoColours) {
  struct Case {
    const char* name;
    std::int16_t mode;
    int cellHeightPx;
    int topPx;
  };
  // Row 20 has 19 rows above it: 19 * 14 = 266 and 19 * 16 = 304.
  const Case cases[] = {{"EGA", ModeEgaHigh, 14, 266}, {"VGA", ModeVgaHigh, 16, 304}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame& frame = RunOnScreen(
        [] {
          PlaceCursor(55, 20);
          WriteText("W");
        },
        c.mode);
    EXPECT_TRUE(OnlyCellsWritten(frame, c.cellHeightPx, {{55, 20}}));
    // The cell's corners, every pixel of it rewritten.
    auto at = [&frame](int x, int y) { return frame.indices[y * frame.width + x]; };
    // Column 55 spans x 432 to 439. The first two checks take opposite corners inside the cell,
    // the other four the pixels just left, above, right and below.
    EXPECT_NE(at(432, c.topPx), Marker);
    EXPECT_NE(at(439, c.topPx + c.cellHeightPx - 1), Marker);
    EXPECT_EQ(at(431, c.topPx), Marker);
    EXPECT_EQ(at(432, c.topPx - 1), Marker);
    EXPECT_EQ(at(440, c.topPx), Marker);
    EXPECT_EQ(at(432, c.topPx + c.cellHeightPx), Marker);
  }
}

TEST(TextCells, EveryPrintableCharacterHasAGlyphInBothModes) {
  for (int cellHeightPx : {14, 16}) {
    Adapter adapter;
    adapter.mode = cellHeightPx == 14 ? VideoMode::Ega640x350 : VideoMode::Vga640x480;
    adapter.frame.height = cellHeightPx == 14 ? 350 : 480;
    // Starts after the space (32), whose blank cell would fail the check for text pixels.
    for (int character = 33; character < 127; ++character) {
      SCOPED_TRACE(std::to_string(cellHeightPx) + " px, character " + std::to_string(character));
      // Refilled for each character, so that pixels of the previous glyph can't count for this
      // one.
      adapter.frame.indices.assign(640 * static_cast<std::size_t>(adapter.frame.height), Marker);
      DrawTextCell(adapter, 1, 1, static_cast<std::uint8_t>(character), TextColour);
      EXPECT_TRUE(OnlyCellsWritten(adapter.frame, cellHeightPx, {{1, 1}}));
    }
  }
}

TEST(TextCells, CursorOutsideTheGridIsIgnored) {
  struct Case {
    int column;
    int row;
  };
  static const Case cases[] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}, {100, 100}};
  // Static, so the lambda can read the case without capturing it.
  static const Case* current = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.column) + "," + std::to_string(c.row));
    current = &c;
    const Frame& frame = RunOnScreen([] {
      // A valid position first: if the next call is ignored, the "A" lands here.
      PlaceCursor(10, 5);
      PlaceCursor(current->column, current->row);
      WriteText("A");
    });
    EXPECT_TRUE(OnlyCellsWritten(frame, 16, {{10, 5}}));
  }
}

TEST(TextCells, GridCornersAreReachable) {
  for (std::int16_t mode : {ModeEgaHigh, ModeVgaHigh}) {
    SCOPED_TRACE(mode);
    const Frame& frame = RunOnScreen(
        [] {
          PlaceCursor(1, 1);
          WriteText("A");
          PlaceCursor(80, 25);
          WriteText("B");
        },
        mode);
    EXPECT_TRUE(OnlyCellsWritten(frame, mode == ModeEgaHigh ? 14 : 16, {{1, 1}, {80, 25}}));
  }
}

TEST(TextCells, WritingAdvancesAndWrapsAfterColumn80) {
  const Frame& frame = RunOnScreen([] {
    // A and B fill columns 79 and 80, C wraps to column 1 of row 4, D follows it, and the line end
    // puts E at the start of row 5.
    PlaceCursor(79, 3);
    WriteText("ABC");
    WriteLine("D");
    WriteText("E");
  });
  EXPECT_TRUE(OnlyCellsWritten(frame, 16, {{79, 3}, {80, 3}, {1, 4}, {2, 4}, {1, 5}}));
}

// With direct writing on, characters go to text-mode memory, which a graphics screen does not
// show.
void WriteDirectly() {
  SetDirectScreenWriting(true);
  PlaceCursor(55, 20);
  WriteText("hidden");
}

TEST(TextCells, DirectWritingLeavesTheGraphicsScreenAlone) {
  const Frame& frame = RunOnScreen(WriteDirectly);
  EXPECT_TRUE(std::all_of(frame.indices.begin(), frame.indices.end(),
                          [](std::uint8_t index) { return index == Marker; }));
}

TEST(TextCells, TextWhileInactiveGoesToTheConsoleWithBareLineEnds) {
  HeadlessDisplay display;
  RunResult run = RunEntry(display, [] {
    PlaceCursor(55, 20);
    WriteLine("No more files.");
    WriteLine();
    WriteText("Size: ");
    // Padded to four characters, "  10", and the 7 follows with no gap.
    WriteText(10L, 4);
    WriteText(7L);
  });
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "No more files.\n\nSize:   107");
  EXPECT_TRUE(run.adapter.frame.indices.empty());  // nothing was drawn
}

}  // namespace
