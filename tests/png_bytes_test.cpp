// The shared indexed PNG writer: its framing against the PNG format's own bytes, the packing
// of a row, and the arguments that make no PNG. Whole pages read back by libpng are held by
// the terminal's and the converter's tests, which write through it.
#include "image/png_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

TEST(PngBytes, ChunksAreFramedWithTheirCrc) {
  // An empty IEND chunk is the same twelve bytes in every PNG file.
  Bytes out;
  AppendPngChunk(out, "IEND", {});
  EXPECT_EQ(out, (Bytes{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
  // A chunk goes after what is there, its length counting the data alone.
  const Bytes data = {1, 2, 3};
  AppendPngChunk(out, "tEXt", data);
  ASSERT_EQ(out.size(), 12u + 12u + 3u);
  EXPECT_EQ((Bytes(out.begin() + 12, out.begin() + 23)),
            (Bytes{0, 0, 0, 3, 't', 'E', 'X', 't', 1, 2, 3}));
}

TEST(PngBytes, RowsArePackedFromTheHighBits) {
  struct Case {
    const char* name;
    int depth;
    Bytes indices;
    Bytes packed;
  };
  const Case cases[] = {
      {"4 bits, even width", 4, {1, 2, 3, 4}, {0x12, 0x34}},
      {"4 bits, odd width: the last low half is 0", 4, {0xF, 0x0, 0x7}, {0xF0, 0x70}},
      {"4 bits: only the low four bits count", 4, {0x1F, 0x25}, {0xF5}},
      {"8 bits: one byte a pixel", 8, {0x1F, 0x00, 0xFF}, {0x1F, 0x00, 0xFF}},
  };
  for (const Case& c : cases) {
    const int width = static_cast<int>(c.indices.size());
    ASSERT_EQ(PackedRowBytes(width, c.depth), c.packed.size()) << c.name;
    Bytes out(c.packed.size(), 0xAA);  // whatever was there before is overwritten
    PackIndexRow(c.indices.data(), width, c.depth, out.data());
    EXPECT_EQ(out, c.packed) << c.name;
  }
}

TEST(PngBytes, ArgumentsThatMakeNoPngGiveNothing) {
  const std::vector<std::uint32_t> two = {0x000000, 0xFFFFFF};
  const std::vector<std::uint32_t> seventeen(17, 0x102030);
  const Bytes four(4, 1);
  struct Case {
    const char* name;
    int width, height, depth;
    const std::vector<std::uint32_t>* palette;
    bool made;
  };
  const std::vector<std::uint32_t> none;
  const Case cases[] = {
      {"2x2 at 4 bits", 2, 2, 4, &two, true},
      {"no width", 0, 2, 4, &two, false},
      {"no height", 2, 0, 4, &two, false},
      {"a negative width", -2, -2, 4, &two, false},
      {"a depth PNG has not for this", 2, 2, 2, &two, false},
      {"no palette", 2, 2, 4, &none, false},
      {"17 colours at 4 bits", 2, 2, 4, &seventeen, false},
      {"17 colours at 8 bits", 2, 2, 8, &seventeen, true},
      {"more pixels than indices", 3, 2, 4, &two, false},
  };
  for (const Case& c : cases) {
    const Bytes png = IndexedPngBytes(c.width, c.height, c.depth, *c.palette, four);
    EXPECT_EQ(!png.empty(), c.made) << c.name;
    if (png.empty()) continue;
    EXPECT_EQ(Bytes(png.begin(), png.begin() + 8), Bytes(PngSignature.begin(), PngSignature.end()))
        << c.name;
    EXPECT_EQ(png[24], c.depth) << c.name;  // IHDR's bit depth
    EXPECT_EQ(png[25], 3) << c.name;        // colour type: palette
  }
}
