#include "image/bit_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "image/plane_decoder.h"
#include "tests/support/test_support.h"

namespace {

// ---- Size rule -----------------------------------------------------------------------------

struct SizeCase {
  std::uint32_t width, height;
  std::uint64_t imageBytes;
  std::uint16_t bitImageCount;
};

TEST(BitImageSize, WorkedExamples) {
  const SizeCase cases[] = {
      {1, 1, 10, 10},
      {8, 1, 10, 10},
      {9, 1, 14, 14},
      {10, 1, 14, 14},
      {320, 200, 32006, 32006},
      {300, 400, 60806, 60806},
      {272, 480, 65286, 65286},
      {273, 480, 67206, 0},
      {280, 468, 65526, 65526},
      {640, 204, 65286, 65286},
      {640, 205, 65606, 0},
      {640, 350, 112006, 0},
      {640, 480, 153606, 0},
      {360, 364, 65526, 65526},
      {304, 431, 65518, 65518},
      // The largest header words must not wrap the count round to something small.
      {65536, 65536, 8192ull * 4 * 65536 + 6, 0},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
    EXPECT_EQ(ImageBytes(c.width - 1, c.height - 1), c.imageBytes);
    EXPECT_EQ(BitImageCount(c.width - 1, c.height - 1), c.bitImageCount);
  }
}

TEST(BitImageHeader, ReadsLittleEndianWords) {
  const std::uint8_t bytes[] = {0x3F, 0x01, 0xC7, 0x00};
  std::optional<BitImageHeader> header = ReadBitImageHeader(bytes);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Width(), 320u);
  EXPECT_EQ(header->Height(), 200u);
  EXPECT_FALSE(ReadBitImageHeader(std::span(bytes, 3)));
}

// ---- Row decoding, run over every decoder this processor has -------------------------------

constexpr std::uint8_t Untouched = 0xEE;

// The colour index of pixel `column` of the image row at `row`, straight from where its bits
// lie in the layout.
int IndexFromLayout(const std::uint8_t* row, std::uint32_t width, std::uint32_t column) {
  const std::uint32_t planeBytes = (width + 7) / 8;
  int index = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    if (row[k * planeBytes + column / 8] & (0x80 >> (column % 8))) index |= 8 >> k;
  }
  return index;
}

class PlaneRowDecoding : public testing::TestWithParam<NamedPlaneRowDecoder> {
 protected:
  // Decodes one image row held in a block of exactly its size, so that a read past the row is
  // caught by the address sanitizer, into an output row with guard bytes after `width`.
  std::vector<std::uint8_t> Decode(const std::vector<std::uint8_t>& planes, std::uint32_t width) {
    auto exact = std::make_unique<std::uint8_t[]>(planes.size());
    std::memcpy(exact.get(), planes.data(), planes.size());
    std::vector<std::uint8_t> out(width + 64, Untouched);
    GetParam().decode(exact.get(), width, out.data());
    for (std::size_t i = width; i < out.size(); ++i) {
      EXPECT_EQ(out[i], Untouched) << "written past the row at " << i;
    }
    out.resize(width);
    return out;
  }
};

TEST_P(PlaneRowDecoding, OnePixel) {
  EXPECT_EQ(Decode({0x80, 0x80, 0x80, 0x80}, 1), std::vector<std::uint8_t>{15});
  EXPECT_EQ(Decode({0x00, 0x00, 0x00, 0x00}, 1), std::vector<std::uint8_t>{0});
  // Only bit 7 counts: the other seven are spare.
  EXPECT_EQ(Decode({0x7F, 0x7F, 0x7F, 0x7F}, 1), std::vector<std::uint8_t>{0});
  EXPECT_EQ(Decode({0x80, 0x00, 0x80, 0x00}, 1), std::vector<std::uint8_t>{10});
}

TEST_P(PlaneRowDecoding, TenPixelExample) {
  const std::vector<std::uint8_t> planes = {0x00, 0xC0, 0x0F, 0x00, 0x33, 0x00, 0x55, 0x40};
  EXPECT_EQ(Decode(planes, 10), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST_P(PlaneRowDecoding, NinthPixelIsBit7OfTheSecondByte) {
  // Pixel 8 is index 9 (planes of weight 8 and 1); every spare bit is set.
  const std::vector<std::uint8_t> planes = {0x00, 0xFF, 0x00, 0x7F, 0x00, 0x7F, 0x00, 0xFF};
  EXPECT_EQ(Decode(planes, 9), (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 9}));
}

TEST_P(PlaneRowDecoding, SpareBitsChangeNothing) {
  for (std::uint32_t width : {1u, 7u, 9u, 15u, 31u, 33u, 63u, 271u, 639u}) {
    SCOPED_TRACE(width);
    const std::uint32_t planeBytes = (width + 7) / 8;
    std::vector<std::uint8_t> clear(4 * planeBytes, 0x00);
    std::vector<std::uint8_t> spare = clear;
    for (int k = 0; k < 4; ++k)
      spare[(k + 1) * planeBytes - 1] = 0xFF >> (width - 8 * (planeBytes - 1));
    EXPECT_EQ(Decode(spare, width), std::vector<std::uint8_t>(width, 0));
  }
}

// Pixel c has index c mod 16, so swapped planes or bits read the wrong way round show.
TEST_P(PlaneRowDecoding, DistinctIndexPerPixel) {
  for (std::uint32_t width : {16u, 32u, 48u, 640u}) {
    SCOPED_TRACE(width);
    const std::vector<std::uint8_t> image =
        MakeImage(static_cast<int>(width), 1, [](int x, int) { return x % 16; });
    std::vector<std::uint8_t> planes(image.begin() + BitImageHeaderBytes,
                                     image.end() - BitImageTrailerBytes);
    std::vector<std::uint8_t> expected(width);
    for (std::uint32_t c = 0; c < width; ++c) expected[c] = static_cast<std::uint8_t>(c % 16);
    EXPECT_EQ(Decode(planes, width), expected);
  }
}

// Every width up to 640, random bits spare bits included, against the layout's formula.
TEST_P(PlaneRowDecoding, EveryWidthMatchesTheLayout) {
  std::mt19937 random(4);
  for (std::uint32_t width = 1; width <= 640; ++width) {
    std::vector<std::uint8_t> planes(4 * ((width + 7) / 8));
    for (std::uint8_t& byte : planes) byte = static_cast<std::uint8_t>(random());
    const std::vector<std::uint8_t> decoded = Decode(planes, width);
    for (std::uint32_t c = 0; c < width; ++c) {
      ASSERT_EQ(decoded[c], IndexFromLayout(planes.data(), width, c))
          << "width " << width << ", column " << c;
    }
  }
}

// The rows entry decodes row after row to rows `stride` apart, leaving the gaps alone.
TEST_P(PlaneRowDecoding, RowsGoToTheirStride) {
  const std::vector<std::uint8_t> image =
      MakeImage(40, 3, [](int x, int y) { return (x + 7 * y) % 16; });
  constexpr std::size_t Stride = 48;
  std::vector<std::uint8_t> out(3 * Stride, Untouched);
  GetParam().decodeRows(image.data() + BitImageHeaderBytes, 40, 3, out.data(), Stride);
  for (std::size_t y = 0; y < 3; ++y) {
    for (std::size_t x = 0; x < Stride; ++x) {
      const int expected = x < 40 ? static_cast<int>((x + 7 * y) % 16) : Untouched;
      ASSERT_EQ(out[y * Stride + x], expected) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EachDecoder, PlaneRowDecoding,
                         testing::ValuesIn(AvailablePlaneRowDecoders().begin(),
                                           AvailablePlaneRowDecoders().end()),
                         [](const auto& decoder) { return std::string(decoder.param.name); });

// ---- Whole images --------------------------------------------------------------------------

TEST(BitImageRows, TrailingBytesAndMissingRows) {
  std::vector<std::uint8_t> image = MakeImage(10, 3, [](int x, int y) { return (x + 5 * y) % 16; });
  image[image.size() - 2] = 0xFF;
  image[image.size() - 1] = 0xA5;
  constexpr std::size_t Stride = 16;
  std::vector<std::uint8_t> out(4 * Stride, Untouched);
  EXPECT_EQ(DecodeBitImageRows(image, 3, out.data(), Stride), 3);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < static_cast<int>(Stride); ++x) {
      const int expected = y < 3 && x < 10 ? (x + 5 * y) % 16 : Untouched;
      ASSERT_EQ(out[y * Stride + x], expected) << x << "," << y;
    }
  }
  // Only the rows asked for, and only rows the buffer holds whole.
  std::vector<std::uint8_t> fewer(4 * Stride, Untouched);
  EXPECT_EQ(DecodeBitImageRows(image, 1, fewer.data(), Stride), 1);
  EXPECT_EQ(fewer[Stride], Untouched);
  const std::size_t twoRowsAndAByte = BitImageHeaderBytes + 2 * 8 + 1;
  EXPECT_EQ(DecodeBitImageRows(std::span(image.data(), twoRowsAndAByte), 3, out.data(), Stride), 2);
}

}  // namespace
