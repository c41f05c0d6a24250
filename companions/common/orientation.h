// How a stored image is turned to be seen upright: the EXIF orientations 1 to 8 (1 as stored,
// 2 mirrored, 3 turned half round, 4 flipped, 5 transposed, 6 turned a quarter clockwise, 7
// transversed, 8 turned a quarter anticlockwise), and the rows of the stored image delivered
// as the pixels of the upright one.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "companions/common/source_image.h"

// Whether the bytes begin with "Exif\0\0", as a JPEG file's EXIF block does (and some writers
// keep in other formats' too).
bool BeginsExifHeader(std::span<const std::uint8_t> bytes);

// The orientation an EXIF block gives (the TIFF structure, after "Exif\0\0" or without it), 1
// when it gives none or is malformed; every read is within `exif`.
int ExifOrientation(std::span<const std::uint8_t> exif);

// Whether the orientation exchanges width and height.
inline bool SwapsSides(int orientation) {
  return orientation >= 5 && orientation <= 8;
}

class Orienter {
 public:
  // Rows of a stored image of storedWidth x storedHeight, `bytesPerPixel` each pixel, to the
  // sink as the upright image's pixels.
  Orienter(int orientation, std::uint32_t storedWidth, std::uint32_t storedHeight,
           std::size_t bytesPerPixel, const SourceRowSink& sink);
  // Stored row y, all its pixels.
  void Row(std::uint32_t y, const std::uint8_t* pixels) { Piece(y, 0, 1, width_, pixels); }
  // `count` pixels of stored row y, the first in column x0 and each next `step` columns on (a
  // pass of an interlaced file), as a SourceRowSink takes them.
  void Piece(std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
             const std::uint8_t* pixels);

 private:
  int orientation_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::size_t bytesPerPixel_;
  const SourceRowSink& sink_;
  std::vector<std::uint8_t> reversed_;
};
