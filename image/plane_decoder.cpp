#include "image/plane_decoder.h"

#include <array>
#include <bit>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "pixels are spread in memory order");

namespace {

// For each byte, eight bytes of 0 or 1, leftmost pixel (bit 7) first, as one 64-bit word in
// memory order.
constexpr std::array<std::uint64_t, 256> MakeSpreadTable() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    std::uint64_t spread = 0;
    for (unsigned pixel = 0; pixel < 8; ++pixel) {
      if (byte & (0x80u >> pixel)) spread |= std::uint64_t{1} << (8 * pixel);
    }
    table[byte] = spread;
  }
  return table;
}
constexpr std::array<std::uint64_t, 256> SpreadTable = MakeSpreadTable();

}  // namespace

void DecodePlaneRowPortable(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out) {
  const std::uint32_t planeBytes = (width + 7) / 8;
  const std::uint8_t* plane3 = planes;
  const std::uint8_t* plane2 = planes + planeBytes;
  const std::uint8_t* plane1 = planes + 2 * planeBytes;
  const std::uint8_t* plane0 = planes + 3 * planeBytes;
  for (std::uint32_t i = 0; i < planeBytes; ++i) {
    std::uint64_t pixels = SpreadTable[plane3[i]] << 3 | SpreadTable[plane2[i]] << 2 |
                           SpreadTable[plane1[i]] << 1 | SpreadTable[plane0[i]];
    std::uint32_t count = width - i * 8 < 8 ? width - i * 8 : 8;  // spare bits are not drawn
    std::memcpy(out + i * 8, &pixels, count);
  }
}

void DecodePlaneRow(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out) {
  DecodePlaneRowPortable(planes, width, out);
}
