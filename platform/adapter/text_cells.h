// Characters on the graphics screen as the video BIOS writes them: a whole 8-pixel cell, the
// glyph in the text colour and the rest in colour 0.
#pragma once

#include <cstdint>

#include "platform/adapter/adapter.h"

constexpr int CellWidthPx = 8;

// 14 pixel rows in the EGA's 640x350 mode, 16 in the VGA's 640x480 one.
constexpr int CellHeightPx(VideoMode mode) {
  return mode == VideoMode::Ega640x350 ? 14 : 16;
}

// Draws one text cell at a 1-based column and row: glyph pixels in `colour`, the rest colour 0.
void DrawTextCell(Adapter& adapter, int column, int row, std::uint8_t character,
                  std::uint8_t colour);
