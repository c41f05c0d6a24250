/*
 * Reads the header's little-endian words and hands the rows a buffer holds whole to the
 * processor's chosen plane decoder.
 */
#include "image/bit_image.h"

#include <algorithm>

#include "image/plane_decoder.h"

std::optional<BitImageHeader> ReadBitImageHeader(std::span<const std::uint8_t> image) {
  if (image.size() < BitImageHeaderBytes) return std::nullopt;
  return BitImageHeader{static_cast<std::uint16_t>(image[0] | image[1] << 8),
                        static_cast<std::uint16_t>(image[2] | image[3] << 8)};
}

int DecodeBitImageRows(std::span<const std::uint8_t> image, int rows, std::uint8_t* out,
                       std::size_t stride) {
  std::optional<BitImageHeader> header = ReadBitImageHeader(image);
  if (!header || rows <= 0) return 0;
  const std::uint32_t width = header->Width();
  const std::size_t rowBytes = std::size_t{PlaneRowBytes(width)} * BitImagePlanes;
  // A row takes at least 4 bytes, so the divisor is never 0 and the two trailing bytes alone never
  // count as a row. The buffer sets this limit, not the header's height.
  const std::size_t held = (image.size() - BitImageHeaderBytes) / rowBytes;
  const int decoded = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(rows), held));
  ChosenPlaneRowDecoder().decodeRows(image.data() + BitImageHeaderBytes, width, decoded, out,
                                     stride);
  return decoded;
}
