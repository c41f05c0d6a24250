// What a terminal said about itself, taken from its answers and bounded as it is taken: no
// number a terminal sends reaches a size, an allocation or an index unchecked.
#pragma once

#include "platform/host/terminal/terminal_fit.h"
#include "platform/host/terminal/terminal_keys.h"

// xterm's most colour registers; beyond it a terminal's count is taken as this.
constexpr int MostColourRegisters = 1024;

struct TerminalAnswers {
  // The font cell in pixels, within LargestCellPx; 0 while not said.
  int cellWidth = 0;
  int cellHeight = 0;
  // The sixel colour registers, 2 to MostColourRegisters; 0 while not said.
  int colourRegisters = 0;
  // The largest image the terminal takes, the smallest of those said; 0 while not said.
  int imageWidth = 0;
  int imageHeight = 0;
  // The device attributes came (the last answer to every question) and whether they list
  // sixel graphics.
  bool attributes = false;
  bool sixel = false;
};

// Takes one answer; `columns` x `rows` are the kernel's cells (a text area in pixels is made a
// cell by them). True when the answer changed the cell.
bool TakeAnswer(TerminalAnswers& answers, const TerminalReply& reply, int columns, int rows);

// The terminal's size from the kernel's cells and pixels; where the kernel has no pixels, from
// the cell the terminal said.
TerminalSize MeasuredSize(int columns, int rows, int pixelWidth, int pixelHeight,
                          const TerminalAnswers& answers);

// The colour registers to use in a sixel image: 16 where the terminal said nothing.
int SixelRegisters(const TerminalAnswers& answers);

// The largest sixel image: what the terminal said, or 1000x1000 (xterm's default) where it
// said nothing.
PixelLimit SixelLimit(const TerminalAnswers& answers);
