// The bit-image layout: the way the graphics library keeps a rectangle of a 16-colour screen.
//
//   offset 0   u16 LE  LastColumn (width - 1)
//   offset 2   u16 LE  LastRow (height - 1)
//   offset 4   height image rows, each four plane rows of (width + 7) / 8 bytes: the plane row
//              of index bit 3 first, bit 0 last; within a byte the leftmost pixel is bit 7
//   then       2 trailing bytes, never used
//
// Pure code over bytes: reading files is the caller's business. bit_image_encoder.h writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

constexpr std::size_t BitImageHeaderBytes = 4;
constexpr std::size_t BitImageTrailerBytes = 2;
constexpr int BitImagePlanes = 4;
// The largest count BitImageBytes can report; above it, it reports 0.
constexpr std::uint32_t MaxBitImageCount = 65535;

// Bytes of one plane row of an image `width` pixels wide.
constexpr std::uint32_t PlaneRowBytes(std::uint32_t width) {
  return (width + 7) / 8;
}

// The length of a file with this header, worked out in 64 bits so no header word can wrap it.
constexpr std::uint64_t ImageBytes(std::uint32_t lastColumn, std::uint32_t lastRow) {
  std::uint64_t width = std::uint64_t{lastColumn} + 1;
  std::uint64_t height = std::uint64_t{lastRow} + 1;
  return (width + 7) / 8 * BitImagePlanes * height + BitImageHeaderBytes + BitImageTrailerBytes;
}

// ImageBytes as the graphics library delivers it: 0 when it does not fit in 16 bits.
constexpr std::uint16_t BitImageCount(std::uint32_t lastColumn, std::uint32_t lastRow) {
  std::uint64_t count = ImageBytes(lastColumn, lastRow);
  return count > MaxBitImageCount ? 0 : static_cast<std::uint16_t>(count);
}

struct BitImageHeader {
  std::uint16_t lastColumn = 0;
  std::uint16_t lastRow = 0;
  std::uint32_t Width() const { return std::uint32_t{lastColumn} + 1; }
  std::uint32_t Height() const { return std::uint32_t{lastRow} + 1; }
};

std::optional<BitImageHeader> ReadBitImageHeader(std::span<const std::uint8_t> image);

// Decodes image rows 0 .. rows - 1 into colour indices, one byte per pixel, `width` pixels to
// a row, rows `stride` bytes apart in `out`. Rows the buffer does not hold whole are not
// decoded; returns the number of rows decoded. Reads the rows front to back and nothing after
// the last one.
int DecodeBitImageRows(std::span<const std::uint8_t> image, int rows, std::uint8_t* out,
                       std::size_t stride);
