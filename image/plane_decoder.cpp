#include "image/plane_decoder.h"

#include <array>
#include <bit>
#include <cstring>
#include <vector>

#ifdef TARVENOX_HAS_AVX2_DECODER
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

#ifdef TARVENOX_HAS_AVX2_DECODER

// The weight of a plane for every pixel, negated where the pixel is the leftmost of its byte:
// there the pixel's bit is bit 7, which makes the tested byte negative (see SpreadPlaneBits).
__attribute__((target("avx2"))) inline __m256i SignedWeight(std::int8_t weight) {
  const auto w = static_cast<std::uint8_t>(weight);
  const auto negated = static_cast<std::uint8_t>(-weight);
  const std::uint64_t eight = 0x0101010101010100ull * w | negated;
  return _mm256_set1_epi64x(static_cast<long long>(eight));
}

// Pixel 8j + p of a step keeps only bit 7 - p of its plane byte.
constexpr long long BitOfPixel = 0x0102040810204080;

// 32 pixels of one plane from the plane bytes broadcast in `broadcast`: the bytes that
// `byteOfPixel` picks (pshufb stays within 128-bit lanes, so both lanes hold every byte) are
// spread over 8 bytes each, leftmost pixel first, as the plane's weight where the pixel's bit is
// set and 0 elsewhere.
__attribute__((target("avx2"))) inline __m256i SpreadPlaneBits(__m256i broadcast,
                                                               __m256i byteOfPixel,
                                                               __m256i signedWeight) {
  const __m256i spread = _mm256_shuffle_epi8(broadcast, byteOfPixel);
  // psignb: 0 where the kept bit is clear; the weight where it is set (a negative tested byte,
  // bit 7, meets a negated weight).
  return _mm256_sign_epi8(signedWeight, _mm256_and_si256(spread, _mm256_set1_epi64x(BitOfPixel)));
}

template <typename Word>
Word LoadWord(const std::uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// Pixels 8j .. 8j + 7 from plane byte j, for the bytes 0 to 3 of a broadcast word.
__attribute__((target("avx2"))) inline __m256i BytesZeroToThree() {
  return _mm256_set_epi64x(0x0303030303030303, 0x0202020202020202, 0x0101010101010101, 0);
}
__attribute__((target("avx2"))) inline __m256i BytesFourToSeven() {
  return _mm256_set_epi64x(0x0707070707070707, 0x0606060606060606, 0x0505050505050505,
                           0x0404040404040404);
}

// The four planes' share of 32 pixels, from their plane bytes broadcast; lambdas cannot carry
// the target attribute, hence a function.
__attribute__((target("avx2"))) inline __m256i CombinePlanes(__m256i bytes3, __m256i bytes2,
                                                             __m256i bytes1, __m256i bytes0,
                                                             __m256i byteOfPixel) {
  return _mm256_or_si256(_mm256_or_si256(SpreadPlaneBits(bytes3, byteOfPixel, SignedWeight(8)),
                                         SpreadPlaneBits(bytes2, byteOfPixel, SignedWeight(4))),
                         _mm256_or_si256(SpreadPlaneBits(bytes1, byteOfPixel, SignedWeight(2)),
                                         SpreadPlaneBits(bytes0, byteOfPixel, SignedWeight(1))));
}

__attribute__((target("avx2"))) inline __m256i Broadcast4(const std::uint8_t* bytes) {
  return _mm256_set1_epi32(static_cast<int>(LoadWord<std::uint32_t>(bytes)));
}
__attribute__((target("avx2"))) inline __m256i Broadcast8(const std::uint8_t* bytes) {
  return _mm256_set1_epi64x(LoadWord<long long>(bytes));
}

// 32 pixels from 4 bytes of each plane row.
__attribute__((target("avx2"))) inline __m256i Decode32Pixels(const std::uint8_t* plane3,
                                                              const std::uint8_t* plane2,
                                                              const std::uint8_t* plane1,
                                                              const std::uint8_t* plane0) {
  return CombinePlanes(Broadcast4(plane3), Broadcast4(plane2), Broadcast4(plane1),
                       Broadcast4(plane0), BytesZeroToThree());
}

// 64 pixels from 8 bytes of each plane row, stored at `out`: one broadcast per plane serves
// both halves, which keeps the step short in instructions.
__attribute__((target("avx2"))) inline void Decode64Pixels(const std::uint8_t* plane3,
                                                           const std::uint8_t* plane2,
                                                           const std::uint8_t* plane1,
                                                           const std::uint8_t* plane0,
                                                           std::uint8_t* out) {
  const __m256i bytes3 = Broadcast8(plane3);
  const __m256i bytes2 = Broadcast8(plane2);
  const __m256i bytes1 = Broadcast8(plane1);
  const __m256i bytes0 = Broadcast8(plane0);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      CombinePlanes(bytes3, bytes2, bytes1, bytes0, BytesZeroToThree()));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32),
                      CombinePlanes(bytes3, bytes2, bytes1, bytes0, BytesFourToSeven()));
}

// The first `count` (below 32) bytes of `pixels`, in pieces of 16, 8, 4, 2 and 1.
__attribute__((target("avx2"))) inline void StoreFirst(std::uint8_t* out, __m256i pixels,
                                                       std::uint32_t count) {
  __m128i part = _mm256_castsi256_si128(pixels);
  if (count & 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), part);
    part = _mm256_extracti128_si256(pixels, 1);
    out += 16;
  }
  std::uint64_t rest = static_cast<std::uint64_t>(_mm_cvtsi128_si64(part));
  if (count & 8) {
    std::memcpy(out, &rest, 8);
    rest = static_cast<std::uint64_t>(_mm_extract_epi64(part, 1));
    out += 8;
  }
  if (count & 4) {
    std::memcpy(out, &rest, 4);
    rest >>= 32;
    out += 4;
  }
  if (count & 2) {
    std::memcpy(out, &rest, 2);
    rest >>= 16;
    out += 2;
  }
  if (count & 1) *out = static_cast<std::uint8_t>(rest);
}

#endif

}  // namespace

namespace {

inline void DecodeRowPortable(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out) {
  const std::uint32_t planeBytes = (width + 7) / 8;
  const std::uint8_t* plane3 = planes;
  const std::uint8_t* plane2 = planes + planeBytes;
  const std::uint8_t* plane1 = planes + 2 * planeBytes;
  const std::uint8_t* plane0 = planes + 3 * planeBytes;
  auto pixelsOf = [&](std::uint32_t i) {
    return SpreadTable[plane3[i]] << 3 | SpreadTable[plane2[i]] << 2 | SpreadTable[plane1[i]] << 1 |
           SpreadTable[plane0[i]];
  };
  const std::uint32_t wholeBytes = width / 8;
  for (std::uint32_t i = 0; i < wholeBytes; ++i) {
    const std::uint64_t pixels = pixelsOf(i);
    std::memcpy(out + i * 8, &pixels, 8);
  }
  if (wholeBytes == planeBytes) return;
  // The spare bits of the last byte are not drawn.
  const std::uint64_t pixels = pixelsOf(wholeBytes);
  std::memcpy(out + wholeBytes * 8, &pixels, width % 8);
}

}  // namespace

void DecodePlaneRowPortable(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out) {
  DecodeRowPortable(planes, width, out);
}

void DecodePlaneRowsPortable(const std::uint8_t* rows, std::uint32_t width, int count,
                             std::uint8_t* out, std::size_t stride) {
  const std::size_t rowBytes = std::size_t{4} * ((width + 7) / 8);
  for (int r = 0; r < count; ++r, rows += rowBytes, out += stride) {
    DecodeRowPortable(rows, width, out);
  }
}

#ifdef TARVENOX_HAS_AVX2_DECODER

namespace {

__attribute__((target("avx2"), always_inline)) inline void DecodeRowAvx2(const std::uint8_t* planes,
                                                                         std::uint32_t width,
                                                                         std::uint8_t* out) {
  const std::uint32_t planeBytes = (width + 7) / 8;
  // Under 4 bytes a plane, the four-byte loads would reach past the row.
  if (planeBytes < 4) return DecodeRowPortable(planes, width, out);
  const std::uint8_t* plane3 = planes;
  const std::uint8_t* plane2 = planes + planeBytes;
  const std::uint8_t* plane1 = planes + 2 * planeBytes;
  const std::uint8_t* plane0 = planes + 3 * planeBytes;
  std::uint32_t i = 0;
  // Whole steps while all their pixels lie inside the picture.
  for (; (i + 8) * 8 <= width; i += 8) {
    Decode64Pixels(plane3 + i, plane2 + i, plane1 + i, plane0 + i, out + i * 8);
  }
  if ((i + 4) * 8 <= width) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 8),
                        Decode32Pixels(plane3 + i, plane2 + i, plane1 + i, plane0 + i));
    i += 4;
  }
  if (i == planeBytes) return;
  // The last step ends with the plane rows, overlapping pixels already done; only the pixels
  // up to the right edge are stored.
  const std::uint32_t last = planeBytes - 4;
  const __m256i pixels = Decode32Pixels(plane3 + last, plane2 + last, plane1 + last, plane0 + last);
  const std::uint32_t count = width - last * 8;
  if (count == 32) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + last * 8), pixels);
  } else {
    StoreFirst(out + last * 8, pixels, count);
  }
}

}  // namespace

__attribute__((target("avx2"))) void DecodePlaneRowAvx2(const std::uint8_t* planes,
                                                        std::uint32_t width, std::uint8_t* out) {
  DecodeRowAvx2(planes, width, out);
}

__attribute__((target("avx2"))) void DecodePlaneRowsAvx2(const std::uint8_t* rows,
                                                         std::uint32_t width, int count,
                                                         std::uint8_t* out, std::size_t stride) {
  const std::size_t rowBytes = std::size_t{4} * ((width + 7) / 8);
  for (int r = 0; r < count; ++r, rows += rowBytes, out += stride) DecodeRowAvx2(rows, width, out);
}

#endif

std::span<const NamedPlaneRowDecoder> AvailablePlaneRowDecoders() {
  static const std::vector<NamedPlaneRowDecoder> decoders = [] {
    std::vector<NamedPlaneRowDecoder> found{
        {"Portable", DecodePlaneRowPortable, DecodePlaneRowsPortable}};
#ifdef TARVENOX_HAS_AVX2_DECODER
    if (__builtin_cpu_supports("avx2"))
      found.push_back({"Avx2", DecodePlaneRowAvx2, DecodePlaneRowsAvx2});
#endif
    return found;
  }();
  return decoders;
}

const NamedPlaneRowDecoder& ChosenPlaneRowDecoder() {
  static const NamedPlaneRowDecoder& chosen = AvailablePlaneRowDecoders().back();
  return chosen;
}
