// What a terminal says about itself, bounded as it is taken.
#include <gtest/gtest.h>

#include "platform/host/terminal/terminal_answers.h"

// Each case feeds its replies in order to a fresh TerminalAnswers, then compares the cell,
// register count, image limit and sixel flag. With nothing said, 16 registers and 1000x1000 are
// expected; the caps are 256 pixels a cell side, 1024 registers and 8192 pixels an image side.
TEST(TerminalAnswers, TakenWithinBounds) {
  using Kind = TerminalReply::Kind;
  // Replies give height before width, while the expected cell gives width first: a text area of
  // 960, 1280 over 160x48 cells makes 8 wide (1280 / 160) and 20 high (960 / 48).
  struct Case {
    const char* name;
    std::vector<TerminalReply> replies;
    int cellWidth, cellHeight, registers;
    PixelLimit limit;
    bool sixel;
  };
  // The kernel's cells: 160x48.
  const Case cases[] = {
      {"nothing said", {}, 0, 0, 16, {1000, 1000}, false},
      {"text area", {{Kind::TextAreaPixels, 960, 1280}}, 8, 20, 16, {1000, 1000}, false},
      {"cell", {{Kind::CellPixels, 13, 6}}, 6, 13, 16, {1000, 1000}, false},
      // An answer of 99999999 (capped by the parser) makes no cell past 256.
      {"huge text area",
       {{Kind::TextAreaPixels, 999999, 999999}},
       256,
       256,
       16,
       {1000, 1000},
       false},
      {"huge cell", {{Kind::CellPixels, 65535, 65535}}, 256, 256, 16, {1000, 1000}, false},
      {"no pixels",
       {{Kind::CellPixels, 0, 10}, {Kind::TextAreaPixels, 20, 60}},
       0,
       0,
       16,
       {1000, 1000},
       false},
      {"xterm's graphics",
       {{.kind = Kind::ColourRegisters, .count = 1024},
        {Kind::LargestImage, 1000, 1000},
        {Kind::LargestImage, 2000, 2000},
        {.sixel = true}},
       0,
       0,
       1024,
       {1000, 1000},
       true},
      {"past every bound",
       {{.kind = Kind::ColourRegisters, .count = 999999}, {Kind::LargestImage, 999999, 999999}},
       0,
       0,
       1024,
       {8192, 8192},
       false},
      // One register is no picture; none is an answer of nothing.
      {"too few registers",
       {{.kind = Kind::ColourRegisters, .count = 1}},
       0,
       0,
       16,
       {1000, 1000},
       false},
      {"image of nothing", {{Kind::LargestImage, 0, 1000}}, 0, 0, 16, {1000, 1000}, false},
  };
  for (const Case& c : cases) {
    TerminalAnswers answers;
    for (const TerminalReply& reply : c.replies) TakeAnswer(answers, reply, 160, 48);
    EXPECT_EQ(answers.cellWidth, c.cellWidth) << c.name;
    EXPECT_EQ(answers.cellHeight, c.cellHeight) << c.name;
    EXPECT_EQ(SixelRegisters(answers), c.registers) << c.name;
    // An answer of 2000 after one of 1000 must leave 1000, though a first answer of 999999 raises
    // the limit to 8192.
    EXPECT_EQ(SixelLimit(answers).width, c.limit.width) << c.name;
    EXPECT_EQ(SixelLimit(answers).height, c.limit.height) << c.name;
    EXPECT_EQ(answers.sixel, c.sixel) << c.name;
  }
}

TEST(TerminalAnswers, SizeFromTheKernelOrTheCell) {
  TerminalAnswers answers;
  // The kernel's pixels win; where it has none, the cell said.
  EXPECT_EQ(MeasuredSize(80, 24, 800, 480, answers).pixelWidth, 800);
  // Has to come before any cell is taken: afterwards the same call would have 256 pixels a column
  // to work from.
  EXPECT_EQ(MeasuredSize(80, 24, 0, 0, answers).pixelWidth, 0);
  EXPECT_TRUE(TakeAnswer(answers, {TerminalReply::Kind::CellPixels, 65535, 65535}, 80, 24));
  // Past 256 like the answer before it, this one must report false, and the cell stays 256 as the
  // size below shows.
  EXPECT_FALSE(TakeAnswer(answers, {TerminalReply::Kind::CellPixels, 70000, 70000}, 80, 24));
  const TerminalSize size = MeasuredSize(65535, 65535, 0, 0, answers);
  EXPECT_EQ(size.pixelWidth, 65535 * 256);
  EXPECT_EQ(size.pixelHeight, 65535 * 256);
}
