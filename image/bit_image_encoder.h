// Colour indices to the bit-image layout (see bit_image.h): what the sample generator, the
// tests, the fuzzers and the benchmarks write pictures with.
//
// Pure code: no files, and no length limit of the viewer's own. Any size a header can state is
// encoded, so a caller can make pictures the viewer must pass over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

// The largest width or height: a header word holds the side less one.
constexpr int MaxBitImageSide = 65536;

// The layout of a width x height picture from `indices`, one per pixel, row after row (pixel
// (x, y) at y * width + x). Only the low four bits of an index count; the bits above are
// ignored, so an index of 0x1F is encoded as 15. Spare bits at the end of each plane row and
// the two trailing bytes are zero, so the result is ImageBytes(width - 1, height - 1) long.
// Throws std::invalid_argument unless 1 <= width, height <= MaxBitImageSide and `indices`
// holds width * height entries.
std::vector<std::uint8_t> EncodeBitImage(int width, int height,
                                         std::span<const std::uint8_t> indices);

// A rule giving pixel (x, y) its colour index.
template <typename Rule>
concept PixelRule = std::is_invocable_r_v<int, Rule&, int, int>;

// The same from a rule: pixel (x, y) has index pixel(x, y), its low four bits as above.
template <PixelRule Rule>
std::vector<std::uint8_t> EncodeBitImage(int width, int height, Rule pixel) {
  std::vector<std::uint8_t> indices;
  // A size out of range goes on to be refused with no indices gathered.
  if (width >= 1 && width <= MaxBitImageSide && height >= 1 && height <= MaxBitImageSide) {
    indices.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) indices.push_back(static_cast<std::uint8_t>(pixel(x, y)));
    }
  }
  return EncodeBitImage(width, height, indices);
}
