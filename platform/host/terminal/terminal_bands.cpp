/*
 * Groups neighbouring changed rows into bands in one pass.
 */
#include "platform/host/terminal/terminal_bands.h"

std::vector<PictureBand> ChangedBands(const std::vector<bool>& changed, int cellHeight,
                                      int pictureHeight) {
  std::vector<PictureBand> bands;
  const int count = static_cast<int>(changed.size());
  // Only a band's first row is checked against the picture's height; a run begun above it
  // continues to its end.
  for (int row = 0; row < count && row * cellHeight < pictureHeight;) {
    if (!changed[static_cast<std::size_t>(row)]) {
      ++row;
      continue;
    }
    const int first = row;
    while (row < count && changed[static_cast<std::size_t>(row)]) ++row;
    bands.push_back(PictureBand{first, row - first});
  }
  return bands;
}
