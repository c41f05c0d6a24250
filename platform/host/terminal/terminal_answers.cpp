/*
 * Folds a terminal's replies into one TerminalAnswers and derives the sizes and limits for drawing
 * from it. TakeAnswer bounds each number before storing it, and 0 keeps meaning not said, for
 * which SixelRegisters and SixelLimit give a default. Cell and image sides are stored in pairs, so
 * testing the width covers the height.
 */
#include "platform/host/terminal/terminal_answers.h"

#include <algorithm>

namespace {

// A limit said again: the smaller one holds.
void Lower(int& kept, int said) {
  kept = kept == 0 ? said : std::min(kept, said);
}

}  // namespace

bool TakeAnswer(TerminalAnswers& answers, const TerminalReply& reply, int columns, int rows) {
  using Kind = TerminalReply::Kind;
  switch (reply.kind) {
    case Kind::DeviceAttributes:
      answers.attributes = true;
      answers.sixel = answers.sixel || reply.sixel;
      return false;
    case Kind::ColourRegisters:
      // A count below 2 is ignored; a later valid one replaces the earlier, even if larger.
      if (reply.count >= 2) answers.colourRegisters = std::min(reply.count, MostColourRegisters);
      return false;
    case Kind::LargestImage:
      if (reply.width >= 1 && reply.height >= 1) {
        Lower(answers.imageWidth, std::min(reply.width, LargestPictureSidePx));
        Lower(answers.imageHeight, std::min(reply.height, LargestPictureSidePx));
      }
      return false;
    case Kind::TextAreaPixels:
    case Kind::CellPixels:
      break;
  }
  int width = reply.width;
  int height = reply.height;
  if (reply.kind == Kind::TextAreaPixels) {
    if (columns <= 0 || rows <= 0) return false;
    // Whole pixels only: 1283 pixels over 80 columns make a cell 16 wide.
    width /= columns;
    height /= rows;
  }
  // A garbled answer, or a cell of no pixels, says nothing.
  if (width < 1 || height < 1) return false;
  width = std::min(width, LargestCellPx);
  height = std::min(height, LargestCellPx);
  // The same cell said twice is no change, which spares the caller a redraw.
  if (width == answers.cellWidth && height == answers.cellHeight) return false;
  answers.cellWidth = width;
  answers.cellHeight = height;
  return true;
}

TerminalSize MeasuredSize(int columns, int rows, int pixelWidth, int pixelHeight,
                          const TerminalAnswers& answers) {
  // The kernel's numbers are 16 bits; anything else is not a size.
  auto bounded = [](int value) { return std::clamp(value, 0, 65535); };
  TerminalSize size{bounded(columns), bounded(rows), bounded(pixelWidth), bounded(pixelHeight)};
  // One missing side replaces both, so the kernel's pixels and the cell's are not mixed: 80
  // columns of 10 pixels give 800.
  if ((size.pixelWidth == 0 || size.pixelHeight == 0) && answers.cellWidth > 0) {
    const int cellWidth = std::min(answers.cellWidth, LargestCellPx);
    const int cellHeight = std::min(answers.cellHeight, LargestCellPx);
    size.pixelWidth = size.columns * cellWidth;
    size.pixelHeight = size.rows * cellHeight;
  }
  return size;
}

int SixelRegisters(const TerminalAnswers& answers) {
  return answers.colourRegisters == 0 ? 16 : answers.colourRegisters;
}

PixelLimit SixelLimit(const TerminalAnswers& answers) {
  if (answers.imageWidth == 0) return PixelLimit{1000, 1000};
  return PixelLimit{answers.imageWidth, answers.imageHeight};
}
