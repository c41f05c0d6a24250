/*
 * Packs one-byte colour indices into four plane rows per image row, behind a header of last column
 * and last row.
 */
#include "image/bit_image_encoder.h"

#include <stdexcept>

#include "image/bit_image.h"

std::vector<std::uint8_t> EncodeBitImage(int width, int height,
                                         std::span<const std::uint8_t> indices) {
  // Tested while still signed, since a negative side would turn into a huge count in the casts
  // below.
  if (width < 1 || width > MaxBitImageSide || height < 1 || height > MaxBitImageSide) {
    throw std::invalid_argument("a bit image is 1 to 65536 pixels wide and high");
  }
  const auto columns = static_cast<std::uint32_t>(width);
  const auto rows = static_cast<std::uint32_t>(height);
  if (indices.size() != std::size_t{columns} * rows) {
    throw std::invalid_argument("a bit image needs one colour index per pixel");
  }
  const std::uint32_t lastColumn = columns - 1;
  const std::uint32_t lastRow = rows - 1;
  // The zero fill matters: the loop only sets bits, so spare bits and the trailing bytes keep this
  // value.
  std::vector<std::uint8_t> image(static_cast<std::size_t>(ImageBytes(lastColumn, lastRow)), 0);
  image[0] = static_cast<std::uint8_t>(lastColumn & 0xFF);
  image[1] = static_cast<std::uint8_t>(lastColumn >> 8);
  image[2] = static_cast<std::uint8_t>(lastRow & 0xFF);
  image[3] = static_cast<std::uint8_t>(lastRow >> 8);

  const std::size_t planeBytes = PlaneRowBytes(columns);
  std::uint8_t* row = image.data() + BitImageHeaderBytes;
  const std::uint8_t* pixel = indices.data();
  for (std::uint32_t y = 0; y < rows; ++y, row += BitImagePlanes * planeBytes, pixel += columns) {
    for (std::uint32_t x = 0; x < columns; ++x) {
      const auto bit = static_cast<std::uint8_t>(0x80 >> (x % 8));
      // The plane row of index bit 3 comes first.
      for (int plane = 0; plane < BitImagePlanes; ++plane) {
        // With 10 columns planeBytes is 2; index 5 at x = 9 has bits 4 and 1, so planes 1 and 3
        // set 0x40 in row[3] and row[7].
        if (pixel[x] & (8 >> plane)) row[plane * planeBytes + x / 8] |= bit;
      }
    }
  }
  return image;
}
