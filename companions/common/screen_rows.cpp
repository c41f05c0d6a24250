/*
 * Maps rows between the EGA screen and its taller display in whole numbers, sampling at each
 * display row's centre: display rows 0 to 3 show screen rows 0, 1, 1 and 2. The stretched copy
 * takes its height from the same mapping.
 */
#include "companions/common/screen_rows.h"

#include <algorithm>

#include "platform/adapter/adapter.h"

std::uint32_t EgaRowShownAt(std::uint32_t row) {
  return static_cast<std::uint32_t>((2 * std::uint64_t{row} + 1) * EgaScreenHeightPx /
                                    (2 * VgaScreenHeightPx));
}

std::uint32_t DisplayRowsOfEgaRows(std::uint32_t rows) {
  // The quotient is an estimate that the loops correct: 2 rows give 2, but display row 2 still
  // shows row 1, so 3.
  std::uint32_t shown = rows * VgaScreenHeightPx / EgaScreenHeightPx;
  while (shown > 0 && EgaRowShownAt(shown - 1) >= rows) --shown;
  while (EgaRowShownAt(shown) < rows) ++shown;
  return shown;
}

std::vector<std::uint8_t> StretchEgaRows(const std::vector<std::uint8_t>& pixels,
                                         std::size_t rowBytes, std::uint32_t rows) {
  const std::uint32_t shown = DisplayRowsOfEgaRows(rows);
  std::vector<std::uint8_t> stretched(rowBytes * shown);
  for (std::uint32_t y = 0; y < shown; ++y) {
    const auto from = pixels.begin() + static_cast<std::ptrdiff_t>(EgaRowShownAt(y) * rowBytes);
    std::copy(from, from + static_cast<std::ptrdiff_t>(rowBytes),
              stretched.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
  }
  return stretched;
}
