// PNG files of every kind libpng writes, made in memory for the converter's tests and fuzz
// seeds, and PNG files that lie about themselves.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

struct PngKind {
  int colourType = 2;  // PNG_COLOR_TYPE_*: 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
  int bitDepth = 8;
  bool interlaced = false;
  std::vector<std::uint32_t> palette{};  // colour type 3: 0x00RRGGBB entries
  std::vector<std::uint8_t> alphas{};    // colour type 3: tRNS
  std::vector<std::uint8_t> icc{};       // an iCCP chunk of this profile when not empty
  std::vector<std::uint8_t> exif{};      // an eXIf chunk of this TIFF structure when not empty
};

// A PNG of `kind` from `samples`: the channels of each pixel in turn (one for grey or an
// index, two for grey+alpha, three for RGB, four for RGBA), each below 2^bitDepth.
std::vector<std::uint8_t> MakePng(int width, int height, const PngKind& kind,
                                  const std::vector<std::uint16_t>& samples);
// An 8-bit RGB PNG whose pixel (x, y) is rgb(x, y), 0x00RRGGBB.
template <typename Rule>
std::vector<std::uint8_t> MakeRgbPng(int width, int height, Rule rgb) {
  std::vector<std::uint16_t> samples;
  samples.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = rgb(x, y);
      samples.insert(samples.end(), {static_cast<std::uint16_t>(c >> 16 & 0xFF),
                                     static_cast<std::uint16_t>(c >> 8 & 0xFF),
                                     static_cast<std::uint16_t>(c & 0xFF)});
    }
  }
  return MakePng(width, height, PngKind{}, samples);
}

// A PNG of a signature, an IHDR claiming this size (8-bit RGB), `idat` as one IDAT chunk and
// IEND, each chunk with its right CRC: a header that needs no pixel data to be believed.
std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& idat = {});
// The offset of the data of the first chunk of this type, or 0.
std::size_t ChunkData(const std::vector<std::uint8_t>& png, std::string_view type);
