// How the adapter turns register values into colours, and the values its registers hold when
// a mode is entered. The one definition that the graphics operations, the picture tools and the
// presentation all use.
#pragma once

#include <array>
#include <cstdint>

#include "platform/adapter/adapter.h"

// The palette registers after a mode set: the 16 standard colours of the EGA, as indices into
// its 64 colours (rgbRGB).
constexpr std::array<std::uint8_t, 16> DefaultPaletteValues = {0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};

// A 6-bit DAC intensity as 8 bits, full scale to full scale.
constexpr std::uint32_t Expand6To8(std::uint8_t v) {
  return static_cast<std::uint32_t>((v & 0x3F) << 2 | (v & 0x3F) >> 4);
}

// The 0x00RRGGBB colour of three 6-bit DAC intensities.
constexpr std::uint32_t DacColourRgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return Expand6To8(red) << 16 | Expand6To8(green) << 8 | Expand6To8(blue);
}

// One of the 64 EGA colours rgbRGB in 6-bit DAC units: the high bit of a component adds two
// thirds of full intensity, the low bit one third.
constexpr std::array<std::uint8_t, 3> EgaColourDac(int value) {
  auto component = [value](int high, int low) {
    return static_cast<std::uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
  };
  return {component(2, 5), component(1, 4), component(0, 3)};
}

// The 0x00RRGGBB colour an EGA colour value shows.
constexpr std::uint32_t EgaColourRgb(int value) {
  const auto dac = EgaColourDac(value & 0x3F);
  return DacColourRgb(dac[0], dac[1], dac[2]);
}

// The colour registers after a mode set: 0-63 hold the 64 EGA colours, so that the default
// palette shows the standard 16 on a VGA as on an EGA.
ColourRegisters DefaultColourRegisters();
