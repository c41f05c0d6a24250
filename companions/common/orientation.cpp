/*
 * Finds the orientation in an EXIF block and sends the pixels of a stored image to their upright
 * places. The parser walks the first TIFF directory, checking each offset before it reads, and
 * falls back to 1. Orienter holds no more than one row: it passes on whole runs for orientations 1
 * to 4 and single pixels for 5 to 8, so the sink must accept rows out of order.
 */
#include "companions/common/orientation.h"

#include <algorithm>

namespace {

constexpr std::uint16_t OrientationTag = 0x0112;
constexpr std::uint8_t ExifHeader[] = {'E', 'x', 'i', 'f', 0, 0};

// Checks no bounds; the caller has to. The little-endian bytes 2A 00 are taken last first: 0, then
// 0 << 8 | 0x2A, which is 42.
std::uint32_t ReadUnsigned(std::span<const std::uint8_t> bytes, std::size_t at, int count,
                           bool bigEndian) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) {
    const std::uint32_t byte = bytes[at + (bigEndian ? i : count - 1 - i)];
    value = value << 8 | byte;
  }
  return value;
}

}  // namespace

bool BeginsExifHeader(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= sizeof ExifHeader &&
         std::equal(ExifHeader, ExifHeader + sizeof ExifHeader, bytes.begin());
}

int ExifOrientation(std::span<const std::uint8_t> exif) {
  if (BeginsExifHeader(exif)) exif = exif.subspan(sizeof ExifHeader);
  if (exif.size() < 8) return 1;
  const bool bigEndian = exif[0] == 'M' && exif[1] == 'M';
  if (!bigEndian && !(exif[0] == 'I' && exif[1] == 'I')) return 1;
  if (ReadUnsigned(exif, 2, 2, bigEndian) != 42) return 1;
  // Held in 64 bits so that adding to an offset near 0xFFFFFFFF cannot wrap past the size check.
  const std::uint64_t directory = ReadUnsigned(exif, 4, 4, bigEndian);
  if (directory + 2 > exif.size()) return 1;
  const std::uint32_t entries = ReadUnsigned(exif, directory, 2, bigEndian);
  for (std::uint32_t i = 0; i < entries; ++i) {
    // Entries are 12 bytes each, after a 2-byte count: with the directory at 8, entry 2 starts at
    // 34.
    const std::uint64_t entry = directory + 2 + 12 * std::uint64_t{i};
    if (entry + 12 > exif.size()) return 1;
    if (ReadUnsigned(exif, entry, 2, bigEndian) != OrientationTag) continue;
    // A SHORT, its value in the first two bytes of the value field.
    if (ReadUnsigned(exif, entry + 2, 2, bigEndian) != 3) return 1;
    const std::uint32_t value = ReadUnsigned(exif, entry + 8, 2, bigEndian);
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

Orienter::Orienter(int orientation, std::uint32_t storedWidth, std::uint32_t storedHeight,
                   std::size_t bytesPerPixel, const SourceRowSink& sink)
    : orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1),
      width_(storedWidth),
      height_(storedHeight),
      bytesPerPixel_(bytesPerPixel),
      sink_(sink) {
  if (orientation_ == 2 || orientation_ == 3) reversed_.resize(width_ * bytesPerPixel_);
}

void Orienter::Piece(std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                     const std::uint8_t* pixels) {
  const std::size_t size = bytesPerPixel_;
  // Without this, count - 1 below would wrap round.
  if (count == 0) return;
  switch (orientation_) {
    case 1:
      sink_(y, x0, step, count, pixels);
      return;
    case 4:
      sink_(height_ - 1 - y, x0, step, count, pixels);
      return;
    case 2:
    case 3:
      // In a row 10 wide, 3 pixels from column 1 in steps of 4 lie at 1, 5 and 9. Mirrored they
      // lie at 8, 4 and 0, so the reversed run starts at 10 - 1 - 1 - 2 * 4 = 0.
      for (std::uint32_t i = 0; i < count; ++i) {
        std::copy(pixels + i * size, pixels + (i + 1) * size,
                  reversed_.data() + (count - 1 - i) * size);
      }
      // The last stored pixel comes first, as far from the right edge as it was from the left.
      sink_(orientation_ == 2 ? y : height_ - 1 - y, width_ - 1 - x0 - (count - 1) * step, step,
            count, reversed_.data());
      return;
    default:
      break;
  }
  // A stored row is a column of the upright image: a pixel to each of its rows.
  const std::uint32_t column = orientation_ == 5 || orientation_ == 8 ? y : height_ - 1 - y;
  // With orientation 6, the first pixel of a 4 x 3 stored image goes to column 3 - 1 - 0 = 2 of
  // row 0, the top right corner of the 3 x 4 upright one.
  const bool downwards = orientation_ == 5 || orientation_ == 6;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint32_t x = x0 + i * step;
    sink_(downwards ? x : width_ - 1 - x, column, 1, 1, pixels + i * size);
  }
}
