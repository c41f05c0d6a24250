#include "image/plane_decoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#if TARVENOX_HAS_AVX2_DECODER
#include <immintrin.h>
#endif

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

#if TARVENOX_HAS_AVX2_DECODER

// 32 pixels of one plane: the four plane bytes in `bytes` (first byte lowest), each spread
// over 8 bytes, leftmost pixel first, as `weight` where the pixel's bit is set and 0 elsewhere.
__attribute__((target("avx2"))) inline __m256i SpreadPlaneBits(std::uint32_t bytes,
                                                               __m256i weight) {
  // Byte j of the word goes to pixels 8j .. 8j + 7; pshufb stays within 128-bit lanes, and
  // the broadcast puts the whole word in both.
  const __m256i byteOfPixel = _mm256_set_epi64x(0x0303030303030303, 0x0202020202020202,
                                                0x0101010101010101, 0x0000000000000000);
  // Pixel 8j + p tests bit 7 - p.
  const __m256i bitOfPixel = _mm256_set1_epi64x(0x0102040810204080);
  const __m256i spread =
      _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(bytes)), byteOfPixel);
  const __m256i set = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bitOfPixel), bitOfPixel);
  return _mm256_and_si256(set, weight);
}

__attribute__((target("avx2"))) inline __m256i Decode32Pixels(std::uint32_t plane3,
                                                              std::uint32_t plane2,
                                                              std::uint32_t plane1,
                                                              std::uint32_t plane0) {
  return _mm256_or_si256(_mm256_or_si256(SpreadPlaneBits(plane3, _mm256_set1_epi8(8)),
                                         SpreadPlaneBits(plane2, _mm256_set1_epi8(4))),
                         _mm256_or_si256(SpreadPlaneBits(plane1, _mm256_set1_epi8(2)),
                                         SpreadPlaneBits(plane0, _mm256_set1_epi8(1))));
}

std::uint32_t Load4(const std::uint8_t* bytes) {
  std::uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Up to 4 bytes, the rest zero: the last, short step must not read past the row.
std::uint32_t LoadUpTo4(const std::uint8_t* bytes, std::uint32_t count) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes, count);
  return word;
}

#endif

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

#if TARVENOX_HAS_AVX2_DECODER

__attribute__((target("avx2"))) void DecodePlaneRowAvx2(const std::uint8_t* planes,
                                                        std::uint32_t width, std::uint8_t* out) {
  const std::uint32_t planeBytes = (width + 7) / 8;
  const std::uint8_t* plane3 = planes;
  const std::uint8_t* plane2 = planes + planeBytes;
  const std::uint8_t* plane1 = planes + 2 * planeBytes;
  const std::uint8_t* plane0 = planes + 3 * planeBytes;
  std::uint32_t i = 0;
  // Whole steps while all 32 pixels lie inside the picture.
  for (; (i + 4) * 8 <= width; i += 4) {
    const __m256i pixels =
        Decode32Pixels(Load4(plane3 + i), Load4(plane2 + i), Load4(plane1 + i), Load4(plane0 + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 8), pixels);
  }
  if (i == planeBytes) return;
  // The last 1 to 31 pixels, through a scratch row so that nothing right of them is written.
  const std::uint32_t bytes = planeBytes - i;
  alignas(32) std::uint8_t last[32];
  _mm256_store_si256(reinterpret_cast<__m256i*>(last),
                     Decode32Pixels(LoadUpTo4(plane3 + i, bytes), LoadUpTo4(plane2 + i, bytes),
                                    LoadUpTo4(plane1 + i, bytes), LoadUpTo4(plane0 + i, bytes)));
  std::memcpy(out + i * 8, last, width - i * 8);
}

#endif

std::span<const NamedPlaneRowDecoder> AvailablePlaneRowDecoders() {
  static const std::vector<NamedPlaneRowDecoder> decoders = [] {
    std::vector<NamedPlaneRowDecoder> found{{"Portable", DecodePlaneRowPortable}};
#if TARVENOX_HAS_AVX2_DECODER
    if (__builtin_cpu_supports("avx2")) found.push_back({"Avx2", DecodePlaneRowAvx2});
#endif
    return found;
  }();
  return decoders;
}

PlaneRowDecoder ChosenPlaneRowDecoder() {
  static const PlaneRowDecoder chosen = AvailablePlaneRowDecoders().back().decode;
  return chosen;
}

void DecodePlaneRow(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out) {
  ChosenPlaneRowDecoder()(planes, width, out);
}
