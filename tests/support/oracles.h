// What the screen must show, worked out apart from the product code from the picture layout
// and the adapter's colour rules, so that the tests check the code against its description
// rather than against itself.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace oracle {

// The palette registers after every mode set.
constexpr std::array<std::uint8_t, 16> DefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// The 0x00RRGGBB colour three 6-bit DAC intensities show.
std::uint32_t DacColour(int red, int green, int blue);
// The colour of an EGA colour value rgbRGB: two thirds of full intensity for a high bit, one
// third for a low one.
std::uint32_t EgaColour(int value);

// The colours the 16 indices show after a mode set and then this palette file (none: no
// file), on the EGA screen or the VGA one.
std::array<std::uint32_t, 16> ColoursAfterPalette(
    std::optional<std::span<const std::uint8_t>> paletteFile, bool ega);

// Bytes of one image row: four plane rows of whole bytes.
std::uint32_t PictureRowBytes(std::uint32_t width);
// Whether the viewer must show a file of these bytes.
bool IsShowablePicture(std::span<const std::uint8_t> file);
// The colour index of pixel (x, y), or -1 when the bytes do not hold it.
int PicturePixel(std::span<const std::uint8_t> picture, std::uint32_t x, std::uint32_t y);

}  // namespace oracle
