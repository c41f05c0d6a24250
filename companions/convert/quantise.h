// Choosing 16 colours for an RGB image and giving every pixel one of them.
#pragma once

#include <cstdint>
#include <vector>

#include "companions/convert/palette_choice.h"

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // three bytes a pixel, row after row
};

struct QuantisedImage {
  PaletteChoice palette;
  int used = 0;  // entries 0 .. used - 1 are in use
  std::vector<std::uint8_t> indices;
};

// For the VGA form: libimagequant chooses up to 16 colours on the DAC's 6-bit grid. For the
// EGA form: the 16 of the EGA's 64 colours that leave the least squared error, then the
// pixels mapped onto them. With `dither`, Floyd-Steinberg error diffusion.
QuantisedImage Quantise(const RgbImage& image, Screen screen, bool dither);
