// Cutting a present into bands, and what of a band needs pixels: at a whole scale, the rows
// that changed go in bands of a bounded size, and in each band only the columns between the
// first and the last pixel that is not colour 0 are expanded and copied; the rest of the band
// is one colour, which the server fills without a copy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/host/shown_screen.h"

// The runs cut into bands of at most `maxRows` rows each.
std::vector<RowRun> CutIntoBands(const std::vector<RowRun>& runs, int maxRows);

// Frame columns [first, last).
struct ColumnSpan {
  int first = 0;
  int last = 0;
  bool operator==(const ColumnSpan&) const = default;
};

// The columns of rows [firstRow, lastRow) of a frame `width` indices wide that hold an index
// other than 0; none when every index there is 0.
std::optional<ColumnSpan> NonZeroColumns(const std::uint8_t* indices, std::size_t width,
                                         int firstRow, int lastRow);

// Expands frame rows [firstRow, lastRow) and columns `columns` into the block at `out` (its
// rows `pitch` bytes apart), each pixel `scaleX` by `scaleY` output pixels: out is the output
// pixel of the block's top left frame pixel.
void ExpandBlockScaled(const std::uint8_t* indices, std::size_t width, int firstRow, int lastRow,
                       ColumnSpan columns, const std::uint32_t* colours, int scaleX, int scaleY,
                       std::uint8_t* out, std::size_t pitch);
