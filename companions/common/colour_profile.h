// Colours in an embedded ICC profile made sRGB, through Little CMS. A profile that does not
// parse, or is of another colour space than the pixels', is passed over: the pixels are taken
// as sRGB, as a viewer without colour management would show them.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

enum class ProfilePixels {
  Rgb,           // 3 bytes a pixel
  Rgba,          // 4, the alpha kept
  Cmyk,          // 4, ink amounts
  InvertedCmyk,  // 4, as Adobe's programs store CMYK in JPEG files (255 no ink)
};

class ColourProfile {
 public:
  // Null when there is no usable profile for pixels of that kind.
  static std::unique_ptr<ColourProfile> ToSrgb(std::span<const std::uint8_t> icc,
                                               ProfilePixels pixels);
  ~ColourProfile();
  // `count` pixels from `from` to `to`: RGB for Rgb and both CMYK kinds, RGBA for Rgba (which
  // may convert in place, `to` the same as `from`).
  void Convert(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count) const;

 private:
  explicit ColourProfile(void* transform) : transform_(transform) {}
  void* transform_;
};

// CMYK without a profile, naively: each channel the ink's complement times the black's.
void NaiveCmykToRgb(const std::uint8_t* from, std::uint8_t* to, std::uint32_t count, bool inverted);
