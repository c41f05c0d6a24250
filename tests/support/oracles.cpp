/*
 * Computes expected colours and pixel values for the tests directly from palette and picture
 * bytes. ColoursAfterPalette starts from the default registers, applies a palette file whose
 * length fits the screen, and turns the values into RGB through EgaColour and DacColour. The
 * picture functions work on raw file bytes and share the plane-row layout.
 */
#include "tests/support/oracles.h"

namespace oracle {

std::uint32_t DacColour(int red, int green, int blue) {
  // Repeats the top two bits at the bottom, so that 63 becomes 255 and 42 becomes 170.
  auto expand = [](int v) { return static_cast<std::uint32_t>((v & 63) << 2 | (v & 63) >> 4); };
  return expand(red) << 16 | expand(green) << 8 | expand(blue);
}

std::uint32_t EgaColour(int value) {
  // Value 20 has bits 4 and 2 set: red 42, green 21, blue 0, shown as 0xAA5500.
  auto component = [value](int high, int low) {
    return ((value >> high) & 1) * 42 + ((value >> low) & 1) * 21;
  };
  return DacColour(component(2, 5), component(1, 4), component(0, 3));
}

std::array<std::uint32_t, 16> ColoursAfterPalette(
    std::optional<std::span<const std::uint8_t>> paletteFile, bool ega) {
  std::array<int, 16> values{};
  for (std::size_t i = 0; i < 16; ++i) values[i] = DefaultPalette[i];
  // The EGA form counts on the EGA screen, the VGA form on the VGA one; other lengths change
  // nothing.
  if (paletteFile && ega && paletteFile->size() == 17) {
    const int count = (*paletteFile)[0] < 16 ? (*paletteFile)[0] : 16;
    for (int i = 0; i < count; ++i) {
      const int entry = (*paletteFile)[1 + i];
      // An entry of 128 or more leaves the default value in place.
      if (entry < 128) values[i] = entry & 63;
    }
  }
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) colours[i] = EgaColour(values[i]);
  if (paletteFile && !ega && paletteFile->size() == 48) {
    const auto& file = *paletteFile;
    for (std::size_t i = 0; i < 16; ++i) {
      colours[i] = DacColour(file[3 * i], file[3 * i + 1], file[3 * i + 2]);
    }
  }
  return colours;
}

std::uint32_t PictureRowBytes(std::uint32_t width) {
  return (width + 7) / 8 * 4;
}

bool IsShowablePicture(std::span<const std::uint8_t> file) {
  if (file.size() < 4) return false;
  const std::uint32_t lastColumn = file[0] | file[1] << 8;
  const std::uint32_t lastRow = file[2] | file[3] << 8;
  // The 6 covers the four header bytes and two more after the rows. At width 640 a row takes 320
  // bytes, so 204 rows (65286 bytes) pass and 205 do not.
  const std::uint64_t length = std::uint64_t{PictureRowBytes(lastColumn + 1)} * (lastRow + 1) + 6;
  return length <= 65521 && file.size() == length && lastRow <= 479 && lastColumn <= 639;
}

int PicturePixel(std::span<const std::uint8_t> picture, std::uint32_t x, std::uint32_t y) {
  if (picture.size() < 4) return -1;
  const std::uint32_t width = (picture[0] | picture[1] << 8) + 1u;
  const std::uint32_t planeBytes = (width + 7) / 8;
  int index = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint64_t offset = 4 + std::uint64_t{y} * 4 * planeBytes + k * planeBytes + x / 8;
    if (offset >= picture.size()) return -1;
    // The leftmost pixel is the high bit, and planes 0 to 3 weigh 8, 4, 2 and 1.
    if (picture[offset] >> (7 - x % 8) & 1) index += 8 >> k;
  }
  return index;
}

}  // namespace oracle
