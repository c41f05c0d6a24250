#include "platform/host/frame_presentation.h"

#include <array>
#include <cstring>
#include <vector>

#if TARVENOX_HAS_AVX2_EXPANDER
#include <immintrin.h>
#endif

void ExpandToColoursPortable(const std::uint8_t* indices, std::size_t count,
                             const std::uint32_t* colours, std::uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = colours[indices[i] & 15];
}

#if TARVENOX_HAS_AVX2_EXPANDER

// The colours split into four 16-entry byte tables, one per byte of a pixel, so that pshufb
// looks up 32 indices in each at once. pshufb stays within 128-bit lanes, so each lane holds
// the whole table.
__attribute__((target("avx2"))) void ExpandToColoursAvx2(const std::uint8_t* indices,
                                                         std::size_t count,
                                                         const std::uint32_t* colours,
                                                         std::uint32_t* out) {
  alignas(16) std::array<std::array<std::uint8_t, 16>, 4> bytes;
  for (int i = 0; i < 16; ++i) {
    for (int b = 0; b < 4; ++b) bytes[b][i] = static_cast<std::uint8_t>(colours[i] >> (8 * b));
  }
  const auto* rows = reinterpret_cast<const __m128i*>(bytes.data());
  const __m256i table0 = _mm256_broadcastsi128_si256(_mm_load_si128(rows + 0));
  const __m256i table1 = _mm256_broadcastsi128_si256(_mm_load_si128(rows + 1));
  const __m256i table2 = _mm256_broadcastsi128_si256(_mm_load_si128(rows + 2));
  const __m256i table3 = _mm256_broadcastsi128_si256(_mm_load_si128(rows + 3));
  const __m256i lowNibble = _mm256_set1_epi8(15);

  std::size_t i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m256i index = _mm256_and_si256(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(indices + i)), lowNibble);
    const __m256i b0 = _mm256_shuffle_epi8(table0, index);
    const __m256i b1 = _mm256_shuffle_epi8(table1, index);
    const __m256i b2 = _mm256_shuffle_epi8(table2, index);
    const __m256i b3 = _mm256_shuffle_epi8(table3, index);
    // Lane 0 holds pixels 0-15, lane 1 pixels 16-31; the unpacks keep to their lanes.
    const __m256i low01 = _mm256_unpacklo_epi8(b0, b1);   // pixels 0-7 | 16-23
    const __m256i high01 = _mm256_unpackhi_epi8(b0, b1);  // pixels 8-15 | 24-31
    const __m256i low23 = _mm256_unpacklo_epi8(b2, b3);
    const __m256i high23 = _mm256_unpackhi_epi8(b2, b3);
    const __m256i p0 = _mm256_unpacklo_epi16(low01, low23);    // 0-3 | 16-19
    const __m256i p1 = _mm256_unpackhi_epi16(low01, low23);    // 4-7 | 20-23
    const __m256i p2 = _mm256_unpacklo_epi16(high01, high23);  // 8-11 | 24-27
    const __m256i p3 = _mm256_unpackhi_epi16(high01, high23);  // 12-15 | 28-31
    auto* to = reinterpret_cast<__m256i*>(out + i);
    _mm256_storeu_si256(to + 0, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(to + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(to + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(to + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
  }
  ExpandToColoursPortable(indices + i, count - i, colours, out + i);
}

#endif

std::span<const NamedColourExpander> AvailableColourExpanders() {
  static const std::vector<NamedColourExpander> expanders = [] {
    std::vector<NamedColourExpander> found{{"Portable", ExpandToColoursPortable}};
#if TARVENOX_HAS_AVX2_EXPANDER
    if (__builtin_cpu_supports("avx2")) found.push_back({"Avx2", ExpandToColoursAvx2});
#endif
    return found;
  }();
  return expanders;
}

void ExpandToColours(const std::uint8_t* indices, std::size_t count, const std::uint32_t* colours,
                     std::uint32_t* out) {
  static const ColourExpander chosen = AvailableColourExpanders().back().expand;
  chosen(indices, count, colours, out);
}

void ExpandFrameToColours(const std::uint8_t* indices, std::size_t width, std::size_t height,
                          const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch) {
  if (pitch == width * sizeof(std::uint32_t)) {
    ExpandToColours(indices, width * height, colours, reinterpret_cast<std::uint32_t*>(out));
    return;
  }
  for (std::size_t y = 0; y < height; ++y) {
    ExpandToColours(indices + y * width, width, colours,
                    reinterpret_cast<std::uint32_t*>(out + y * pitch));
  }
}

void ExpandFrameScaled(const std::uint8_t* indices, std::size_t width, std::size_t height,
                       const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch,
                       std::size_t outWidth, std::size_t outHeight) {
  if (width == 0 || height == 0 || outWidth == 0 || outHeight == 0) return;
  if (outWidth == width && outHeight == height) {
    ExpandFrameToColours(indices, width, height, colours, out, pitch);
    return;
  }
  std::vector<std::uint32_t> row(width);
  std::vector<std::uint32_t> sourceColumn(outWidth);
  for (std::size_t x = 0; x < outWidth; ++x)
    sourceColumn[x] = static_cast<std::uint32_t>((2 * x + 1) * width / (2 * outWidth));
  const std::uint8_t* previous = nullptr;
  std::size_t previousRow = height;
  for (std::size_t y = 0; y < outHeight; ++y) {
    const std::size_t sourceRow = (2 * y + 1) * height / (2 * outHeight);
    auto* to = reinterpret_cast<std::uint32_t*>(out + y * pitch);
    if (sourceRow == previousRow) {
      std::memcpy(to, previous, outWidth * sizeof(std::uint32_t));
    } else {
      ExpandToColours(indices + sourceRow * width, width, colours, row.data());
      if (outWidth == 2 * width) {
        // Twice the width, as on a full-HD desktop: each pixel twice, no column lookup.
        for (std::size_t x = 0; x < width; ++x) {
          const std::uint64_t pair = row[x] | std::uint64_t{row[x]} << 32;
          std::memcpy(to + 2 * x, &pair, sizeof pair);
        }
      } else {
        for (std::size_t x = 0; x < outWidth; ++x) to[x] = row[sourceColumn[x]];
      }
    }
    previous = reinterpret_cast<const std::uint8_t*>(to);
    previousRow = sourceRow;
  }
}
