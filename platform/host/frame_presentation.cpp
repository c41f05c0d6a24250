#include "platform/host/frame_presentation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#if TARVENOX_HAS_AVX2_EXPANDER
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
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

namespace {

constexpr std::uint32_t WholeShare = 256;

// Where one output pixel takes its colour along one axis: `share` 256ths from frame pixel
// `first` and the rest from the next one. Frames are at most 640 pixels a side.
struct AxisStep {
  std::uint16_t first;
  std::uint16_t share;
};

// Whether each output pixel of the axis lies in one frame pixel: a whole scale, or a shrink
// (shown by nearest neighbour, as a frame is never shown smaller than it is but in a window
// squeezed below its minimum).
bool IsNearestAxis(std::size_t size, std::size_t outSize) {
  return outSize % size == 0 || outSize < size;
}

// One axis of `size` frame pixels over `outSize` output pixels. In units of 1/outSize of a frame
// pixel, output pixel o covers [o * size, (o + 1) * size) and frame pixel s covers
// [s * outSize, (s + 1) * outSize); growing, an output pixel is the shorter and crosses at most
// one edge between frame pixels.
std::vector<AxisStep> PlanAxis(std::size_t size, std::size_t outSize) {
  std::vector<AxisStep> steps(outSize);
  const bool nearest = IsNearestAxis(size, outSize);
  for (std::size_t o = 0; o < outSize; ++o) {
    if (nearest) {
      steps[o] = {static_cast<std::uint16_t>((2 * o + 1) * size / (2 * outSize)), WholeShare};
      continue;
    }
    const std::size_t start = o * size;
    const std::size_t first = start / outSize;
    const std::size_t covered = std::min((first + 1) * outSize, start + size) - start;
    steps[o] = {static_cast<std::uint16_t>(first),
                static_cast<std::uint16_t>((covered * WholeShare + size / 2) / size)};
  }
  return steps;
}

#if defined(__SSE2__)
// Four pixels of `a` and `b` mixed byte by byte in 16-bit lanes (255 * 256 + 128 still fits):
// `lowShares` holds the shares of pixels 0 and 1, four lanes each, `highShares` those of 2 and 3.
inline __m128i MixFour(__m128i a, __m128i b, __m128i lowShares, __m128i highShares) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i whole = _mm_set1_epi16(WholeShare);
  const __m128i half = _mm_set1_epi16(128);
  const auto mix = [&](__m128i x, __m128i y, __m128i shares) {
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(x, shares), half),
                                      _mm_mullo_epi16(y, _mm_sub_epi16(whole, shares)));
    return _mm_srli_epi16(sum, 8);
  };
  const __m128i low = mix(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), lowShares);
  const __m128i high = mix(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), highShares);
  return _mm_packus_epi16(low, high);
}
#endif

// One row mixed from two: `share` 256ths of `upper`, the rest of `lower`.
void MixRows(const std::uint32_t* upper, const std::uint32_t* lower, std::uint32_t share,
             std::size_t count, std::uint32_t* out) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i shares = _mm_set1_epi16(static_cast<short>(share));
  for (; x + 4 <= count; x += 4) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + x));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), MixFour(a, b, shares, shares));
  }
#endif
  for (; x < count; ++x) out[x] = MixPixels(upper[x], lower[x], share);
}

// The columns of a scale that is not whole, laid out for scaling a row across: each output
// pixel's two frame pixels, and its share of the first four times over (one per byte).
struct ColumnPlan {
  std::vector<std::uint16_t> first;
  std::vector<std::uint16_t> second;
  std::vector<std::uint16_t> shareLanes;

  explicit ColumnPlan(const std::vector<AxisStep>& steps)
      : first(steps.size()), second(steps.size()), shareLanes(4 * steps.size()) {
    for (std::size_t x = 0; x < steps.size(); ++x) {
      first[x] = steps[x].first;
      second[x] = steps[x].share == WholeShare ? steps[x].first
                                               : static_cast<std::uint16_t>(steps[x].first + 1);
      for (std::size_t lane = 0; lane < 4; ++lane) shareLanes[4 * x + lane] = steps[x].share;
    }
  }
};

// A row of frame colours scaled across by the plan. The frame pixels are fetched one by one: AVX2
// gathers measured no faster on an AMD EPYC.
void MixAcross(const std::uint32_t* row, const ColumnPlan& plan, std::size_t count,
               std::uint32_t* out) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const std::uint16_t* first = plan.first.data();
  const std::uint16_t* second = plan.second.data();
  const auto* shares = reinterpret_cast<const __m128i*>(plan.shareLanes.data());
  for (; x + 4 <= count; x += 4) {
    const __m128i a =
        _mm_setr_epi32(static_cast<int>(row[first[x]]), static_cast<int>(row[first[x + 1]]),
                       static_cast<int>(row[first[x + 2]]), static_cast<int>(row[first[x + 3]]));
    const __m128i b =
        _mm_setr_epi32(static_cast<int>(row[second[x]]), static_cast<int>(row[second[x + 1]]),
                       static_cast<int>(row[second[x + 2]]), static_cast<int>(row[second[x + 3]]));
    const __m128i lowShares = _mm_loadu_si128(shares + x / 2);
    const __m128i highShares = _mm_loadu_si128(shares + x / 2 + 1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), MixFour(a, b, lowShares, highShares));
  }
#endif
  for (; x < count; ++x) {
    out[x] = MixPixels(row[plan.first[x]], row[plan.second[x]], plan.shareLanes[4 * x]);
  }
}

}  // namespace

void ExpandFrameSharp(const std::uint8_t* indices, std::size_t width, std::size_t height,
                      const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch,
                      std::size_t outWidth, std::size_t outHeight) {
  if (width == 0 || height == 0 || outWidth == 0 || outHeight == 0) return;
  const bool nearestColumns = IsNearestAxis(width, outWidth);
  if (nearestColumns && IsNearestAxis(height, outHeight)) {
    ExpandFrameScaled(indices, width, height, colours, out, pitch, outWidth, outHeight);
    return;
  }
  const std::vector<AxisStep> columns = PlanAxis(width, outWidth);
  const std::vector<AxisStep> rows = PlanAxis(height, outHeight);
  const ColumnPlan columnPlan(columns);
  std::vector<std::uint32_t> frameRow(width);
  // Frame rows scaled across, kept by the row's parity: an output row mixes two neighbouring
  // rows, which never share a slot, and the next output row mostly needs one of them again.
  std::array<std::vector<std::uint32_t>, 2> across{std::vector<std::uint32_t>(outWidth),
                                                   std::vector<std::uint32_t>(outWidth)};
  std::array<std::size_t, 2> held{height, height};
  const auto rowAcross = [&](std::size_t row) -> const std::uint32_t* {
    std::uint32_t* to = across[row & 1].data();
    if (held[row & 1] == row) return to;
    held[row & 1] = row;
    ExpandToColours(indices + row * width, width, colours, frameRow.data());
    if (nearestColumns) {
      for (std::size_t x = 0; x < outWidth; ++x) to[x] = frameRow[columns[x].first];
      return to;
    }
    MixAcross(frameRow.data(), columnPlan, outWidth, to);
    return to;
  };
  for (std::size_t y = 0; y < outHeight; ++y) {
    const AxisStep step = rows[y];
    auto* to = reinterpret_cast<std::uint32_t*>(out + y * pitch);
    const std::uint32_t* upper = rowAcross(step.first);
    if (step.share == WholeShare) {
      std::memcpy(to, upper, outWidth * sizeof(std::uint32_t));
    } else {
      MixRows(upper, rowAcross(step.first + 1u), step.share, outWidth, to);
    }
  }
}
