// The EGA screen's 350 rows on a 480-row 4:3 picture: which frame row each output row shows,
// worked out by hand rather than by the scaling formula.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/host/frame_presentation.h"

namespace {

constexpr std::size_t Width = 640;
constexpr std::size_t Rows = 350;
constexpr std::size_t OutRows = 480;

// Each frame row spells its own number in its first three pixels, one hex digit each, so the
// output row says which frame row it shows.
std::uint8_t Digit(std::size_t row, std::size_t x) {
  return static_cast<std::uint8_t>(row >> (4 * (x % 3)) & 15);
}

// The frame row each output row shows, -1 where it shows none whole.
std::vector<int> ShownRows() {
  std::vector<std::uint8_t> frame(Width * Rows);
  for (std::size_t y = 0; y < Rows; ++y) {
    for (std::size_t x = 0; x < Width; ++x) frame[y * Width + x] = Digit(y, x);
  }
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0xFF000000u | i * 0x00111111u;
  std::vector<std::uint32_t> out(Width * OutRows);
  ExpandFrameScaled(frame.data(), Width, Rows, colours.data(),
                    reinterpret_cast<std::uint8_t*>(out.data()), Width * 4, Width, OutRows);

  std::vector<int> shown(OutRows, -1);
  for (std::size_t y = 0; y < OutRows; ++y) {
    const std::uint32_t* row = out.data() + y * Width;
    const std::size_t source = (row[0] & 15) | (row[1] & 15) << 4 | (row[2] & 15) << 8;
    if (source >= Rows) continue;
    bool whole = true;
    for (std::size_t x = 0; x < Width; ++x) whole = whole && row[x] == colours[Digit(source, x)];
    if (whole) shown[y] = static_cast<int>(source);
  }
  return shown;
}

TEST(EgaStretch, EachOutputRowShowsTheFrameRowUnderItsCentre) {
  const std::vector<int> shown = ShownRows();
  // Output row y covers frame rows y * 350/480 to (y + 1) * 350/480 and shows the one its
  // centre, (y + 1/2) * 35/48, falls in: e.g. row 2 has its centre at 1.82, row 5 at 4.01.
  struct Case {
    int out, source;
  };
  for (Case c : {Case{0, 0}, Case{1, 1}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{5, 4}, Case{6, 4},
                 Case{47, 34}, Case{48, 35}, Case{239, 174}, Case{240, 175}, Case{477, 348},
                 Case{478, 348}, Case{479, 349}}) {
    EXPECT_EQ(shown[c.out], c.source) << "output row " << c.out;
  }
}

TEST(EgaStretch, EveryFrameRowShowsOnceOrTwiceInOrder) {
  const std::vector<int> shown = ShownRows();
  ASSERT_EQ(shown.front(), 0);
  ASSERT_EQ(shown.back(), static_cast<int>(Rows) - 1);
  std::vector<int> times(Rows, 0);
  for (std::size_t y = 0; y < OutRows; ++y) {
    ASSERT_GE(shown[y], 0) << "output row " << y << " shows no frame row whole";
    if (y > 0) {
      const int step = shown[y] - shown[y - 1];
      ASSERT_TRUE(step == 0 || step == 1) << "output row " << y << " after " << shown[y - 1];
    }
    ++times[shown[y]];
  }
  for (std::size_t row = 0; row < Rows; ++row) {
    EXPECT_TRUE(times[row] == 1 || times[row] == 2) << "frame row " << row << ": " << times[row];
  }
}

}  // namespace
