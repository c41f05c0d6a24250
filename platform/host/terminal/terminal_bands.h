// Which part of a picture drawn in a terminal's cells to send again after a change: bands of
// whole cell rows, since a picture is placed at a cell (sixel and the kitty protocol draw at
// the cursor, which stands on a cell).
#pragma once

#include <vector>

struct PictureBand {
  // The first cell row of the band and how many it spans, from the picture's first row.
  int firstRow = 0;
  int rows = 0;
};

// The runs of changed cell rows (`changed` has a flag for each), leaving out rows that start at
// or below `pictureHeight` pixels (nothing there ever changes) in rows of `cellHeight`.
std::vector<PictureBand> ChangedBands(const std::vector<bool>& changed, int cellHeight,
                                      int pictureHeight);
