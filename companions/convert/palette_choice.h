// The 16 colours of a picture being made, as its palette file will set them, and the order
// they are given in.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "companions/common/palette_files.h"

struct PaletteChoice {
  Screen screen = Screen::Vga;
  std::array<DacTriple, 16> dac{};     // the VGA form: DAC intensities
  std::array<std::uint8_t, 16> ega{};  // the EGA form: EGA colour values rgbRGB

  // The 0x00RRGGBB colour index i shows with this palette file.
  std::uint32_t Shown(std::size_t i) const;
  std::vector<std::uint8_t> File() const;
};

// The squared distance of two 0x00RRGGBB colours, channel by channel.
int SquaredRgbDistance(std::uint32_t a, std::uint32_t b);
// The DAC intensity whose 8-bit form lies nearest `value`.
std::uint8_t Nearest6Bit(std::uint8_t value);
// The EGA colour value whose colour lies nearest 0x00RRGGBB `rgb`.
std::uint8_t NearestEgaColour(std::uint32_t rgb);

// Renumbers the first `used` entries so that 0 is the darkest (the background the viewer
// clears to) and 7 the one that contrasts most with it (the panel's text), the others in
// order of lightness around them; entries from `used` on are made black. Rewrites `indices`
// to match.
void OrderForScreen(PaletteChoice& palette, int used, std::span<std::uint8_t> indices);
