// The EGA screen on a 4:3 display: its 350 rows fill the height that the VGA's 480 do, so
// each pixel is 480 / 350 times as tall as it is wide. The window shows display row y as the
// screen row its centre falls on, and so do the tools.
#pragma once

#include <cstdint>
#include <vector>

// The screen row that display row `row` shows.
std::uint32_t EgaRowShownAt(std::uint32_t row);
// How many display rows show the first `rows` screen rows.
std::uint32_t DisplayRowsOfEgaRows(std::uint32_t rows);
// `rows` rows of `rowBytes` bytes each, repeated as the display repeats them.
std::vector<std::uint8_t> StretchEgaRows(const std::vector<std::uint8_t>& pixels,
                                         std::size_t rowBytes, std::uint32_t rows);
