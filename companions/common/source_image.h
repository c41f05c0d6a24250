// An image the converter makes a picture from, whatever its format: the header first, so that
// the caller can refuse a size before any pixel is decoded, then the pixels row by row, so that
// no more than a row of the decoded image need be held whatever the file claims.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct SourceHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = false;  // the pixels are indices into `palette`
  // An indexed image's colours as 0xAARRGGBB, alpha 255 where opaque.
  std::vector<std::uint32_t> palette;
};

// `count` pixels of row y, the first in column x0 and each next one `step` columns on (the
// passes of an interlaced file arrive apart); 1 byte a pixel for indices, 3 for RGB.
using SourceRowSink = std::function<void(std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                                         std::uint32_t count, const std::uint8_t* pixels)>;

class SourceImage {
 public:
  virtual ~SourceImage() = default;
  virtual const SourceHeader& header() const = 0;
  // The name failures begin with.
  virtual const std::string& name() const = 0;
  // The caller will scale the image down to at least this size (after orientation): a decoder
  // that can decode at a reduced size (JPEG's DCT scaling, WebP's scaler) may, and header()
  // then gives the size decoded. Before reading only; the default decodes at full size.
  virtual void ReduceTo(std::uint32_t atLeastWidth, std::uint32_t atLeastHeight) {
    (void)atLeastWidth;
    (void)atLeastHeight;
  }
  // Every pixel once; one of the two, once. Indices only for an indexed image; RGB of any, with
  // see-through pixels laid over `background` (0x00RRGGBB). Throw Failure.
  virtual void ReadIndices(const SourceRowSink& sink) = 0;
  virtual void ReadRgb(const SourceRowSink& sink, std::uint32_t background) = 0;
};

// A colour 0xAARRGGBB laid over an opaque 0x00RRGGBB, as 0x00RRGGBB.
inline std::uint32_t OverBackground(std::uint32_t argb, std::uint32_t background) {
  const std::uint32_t opacity = argb >> 24;
  std::uint32_t rgb = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t over = argb >> shift & 0xFF;
    const std::uint32_t under = background >> shift & 0xFF;
    rgb |= (over * opacity + under * (255 - opacity) + 127) / 255 << shift;
  }
  return rgb;
}

// `count` pixels of RGBA (alpha not premultiplied) laid over an opaque 0x00RRGGBB, as RGB.
inline void RgbaOverBackground(const std::uint8_t* rgba, std::uint8_t* rgb, std::uint32_t count,
                               std::uint32_t background) {
  const unsigned under[3] = {background >> 16 & 0xFF, background >> 8 & 0xFF, background & 0xFF};
  for (std::uint32_t x = 0; x < count; ++x) {
    const std::uint8_t* from = rgba + 4 * std::size_t{x};
    const unsigned opacity = from[3];
    for (int c = 0; c < 3; ++c) {
      rgb[3 * std::size_t{x} + c] =
          static_cast<std::uint8_t>((from[c] * opacity + under[c] * (255 - opacity) + 127) / 255);
    }
  }
}

// Whether these first bytes of a file (FormatSniffBytes are enough) begin an image in a format
// the converter reads.
bool IsSourceImage(std::span<const std::uint8_t> start);

// The image in the file at `path`, or in `bytes` (which must outlive it); the format is told by
// the contents, never by the name. Throw Failure naming the file.
std::unique_ptr<SourceImage> OpenSourceImage(const std::string& path);
std::unique_ptr<SourceImage> SourceImageFromBytes(std::span<const std::uint8_t> bytes,
                                                  const std::string& name);
