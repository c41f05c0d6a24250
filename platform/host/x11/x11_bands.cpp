/*
 * Works on a frame held as one byte per pixel: cuts runs of rows into bands of limited height,
 * finds the columns that hold non-zero bytes, and expands a block of the frame into 32-bit pixels
 * enlarged by whole factors. The three entry points do not call one another. The expansion has a
 * fast path for doubled width, whose routine is picked once by what the processor supports.
 */
#include "platform/host/x11/x11_bands.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "platform/host/frame_presentation.h"

std::vector<RowRun> CutIntoBands(const std::vector<RowRun>& runs, int maxRows) {
  // Below 1 the loop's step would never move it forward.
  maxRows = std::max(maxRows, 1);
  std::vector<RowRun> bands;
  for (const RowRun& run : runs) {
    // A run of rows 0 to 10 with maxRows 4 gives 0-4, 4-8 and 8-10; an empty run gives nothing,
    // and neighbouring runs are not joined.
    for (int first = run.first; first < run.last; first += maxRows) {
      bands.push_back({first, std::min(run.last, first + maxRows)});
    }
  }
  return bands;
}

namespace {

// The first and one past the last non-zero byte of a row, eight bytes a step.
std::optional<ColumnSpan> NonZeroIn(const std::uint8_t* row, std::size_t width) {
  std::size_t first = 0;
  while (first + 8 <= width) {
    std::uint64_t word;
    std::memcpy(&word, row + first, 8);
    if (word) break;
    first += 8;
  }
  while (first < width && row[first] == 0) ++first;
  if (first == width) return std::nullopt;
  // A non-zero byte is now known at `first`, so the byte loop below stops there at the latest.
  // With width 20 and non-zero bytes at 3 and 9, `last` goes 20, 12, then byte by byte to 10: the
  // span is 3 to 10.
  std::size_t last = width;
  while (last >= first + 8) {
    std::uint64_t word;
    std::memcpy(&word, row + last - 8, 8);
    if (word) break;
    last -= 8;
  }
  while (row[last - 1] == 0) --last;
  return ColumnSpan{static_cast<int>(first), static_cast<int>(last)};
}

// Each pixel of `row` twice, into each of `rows` output rows `pitch` bytes apart.
void DoublePortable(const std::uint32_t* row, std::size_t count, std::uint8_t* out,
                    std::size_t pitch, int rows) {
  auto* to = reinterpret_cast<std::uint32_t*>(out);
  for (std::size_t x = 0; x < count; ++x) {
    // Both halves are equal, so byte order does not matter.
    const std::uint64_t pair = row[x] | std::uint64_t{row[x]} << 32;
    std::memcpy(to + 2 * x, &pair, sizeof pair);
  }
  for (int copy = 1; copy < rows; ++copy) {
    std::memcpy(out + static_cast<std::size_t>(copy) * pitch, out, count * 8);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// The same, eight pixels a step, each store made to every output row at once.
__attribute__((target("avx2"))) void DoubleAvx2(const std::uint32_t* row, std::size_t count,
                                                std::uint8_t* out, std::size_t pitch, int rows) {
  std::size_t x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i pixels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    // Unpacking works within each 128-bit half, so the permutes below are needed to put the pixels
    // back in order.
    const __m256i low = _mm256_unpacklo_epi32(pixels, pixels);          // 0 0 1 1 | 4 4 5 5
    const __m256i high = _mm256_unpackhi_epi32(pixels, pixels);         // 2 2 3 3 | 6 6 7 7
    const __m256i first = _mm256_permute2x128_si256(low, high, 0x20);   // 0 0 1 1 2 2 3 3
    const __m256i second = _mm256_permute2x128_si256(low, high, 0x31);  // 4 4 5 5 6 6 7 7
    for (int copy = 0; copy < rows; ++copy) {
      auto* to = reinterpret_cast<__m256i*>(out + static_cast<std::size_t>(copy) * pitch + x * 8);
      _mm256_storeu_si256(to, first);
      _mm256_storeu_si256(to + 1, second);
    }
  }
  // The last one to seven pixels: of 19, 16 are done above and 3 here, from byte 128 of each
  // output row.
  if (x < count) {
    for (int copy = 0; copy < rows; ++copy) {
      DoublePortable(row + x, count - x, out + static_cast<std::size_t>(copy) * pitch + x * 8,
                     pitch, 1);
    }
  }
}
#endif

using Doubler = void (*)(const std::uint32_t*, std::size_t, std::uint8_t*, std::size_t, int);

Doubler ChosenDoubler() {
#if defined(__x86_64__) || defined(__i386__)
  // DoubleAvx2 alone is compiled for AVX2, so it must be reached only through this test.
  if (__builtin_cpu_supports("avx2")) return DoubleAvx2;
#endif
  return DoublePortable;
}

}  // namespace

std::optional<ColumnSpan> NonZeroColumns(const std::uint8_t* indices, std::size_t width,
                                         int firstRow, int lastRow) {
  // Stays empty when every byte is zero or there are no rows; spans 3-10 and 7-15 join to 3-15.
  std::optional<ColumnSpan> span;
  for (int y = firstRow; y < lastRow; ++y) {
    const std::optional<ColumnSpan> row =
        NonZeroIn(indices + static_cast<std::size_t>(y) * width, width);
    if (!row) continue;
    if (!span) {
      span = row;
    } else {
      span->first = std::min(span->first, row->first);
      span->last = std::max(span->last, row->last);
    }
  }
  return span;
}

void ExpandBlockScaled(const std::uint8_t* indices, std::size_t width, int firstRow, int lastRow,
                       ColumnSpan columns, const std::uint32_t* colours, int scaleX, int scaleY,
                       std::uint8_t* out, std::size_t pitch) {
  const auto count = static_cast<std::size_t>(columns.last - columns.first);
  // `out` receives only the block, its first pixel being `columns.first` of `firstRow`. Columns 10
  // to 20 at scaleX 2 fill 80 bytes a row, which `pitch` must at least hold; at scaleY 3 the
  // second frame row starts at output row 3.
  if (count == 0 || firstRow >= lastRow || scaleX < 1 || scaleY < 1) return;
  const auto sx = static_cast<std::size_t>(scaleX);
  const std::size_t rowBytes = count * sx * 4;
  static const Doubler doubler = ChosenDoubler();
  // At scaleX 1 the colours go straight to the output and no scratch row is needed.
  std::vector<std::uint32_t> expanded(scaleX == 1 ? 0 : count);
  for (int y = firstRow; y < lastRow; ++y) {
    const std::uint8_t* source =
        indices + static_cast<std::size_t>(y) * width + static_cast<std::size_t>(columns.first);
    std::uint8_t* first = out + static_cast<std::size_t>(y - firstRow) * scaleY * pitch;
    auto* to = reinterpret_cast<std::uint32_t*>(first);
    if (scaleX == 1) {
      ExpandToColours(source, count, colours, to);
    } else {
      ExpandToColours(source, count, colours, expanded.data());
      if (scaleX == 2) {
        // The desktop's common case: every output row written in the same pass.
        doubler(expanded.data(), count, first, pitch, scaleY);
        // The doubler has already written all scaleY rows.
        continue;
      }
      for (std::size_t x = 0; x < count; ++x) std::fill_n(to + x * sx, sx, expanded[x]);
    }
    // The other output rows of this frame row are copies of the first.
    for (int copy = 1; copy < scaleY; ++copy) {
      std::memcpy(first + static_cast<std::size_t>(copy) * pitch, first, rowBytes);
    }
  }
}
