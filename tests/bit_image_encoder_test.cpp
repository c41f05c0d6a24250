#include "image/bit_image_encoder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "image/bit_image.h"

namespace {

// The index of pixel (x, y): neighbours in a row differ and a row runs through all 16, so bits
// written the wrong way round within a byte, or planes in the wrong order, show; pixel (0, 0)
// is 1, which the planes in reverse order make 8, so even a 1x1 picture shows that.
int IndexAt(int x, int y) {
  return (x + 7 * y + 1) % 16;
}

// The same index with junk in the high bits, which the encoder must ignore.
std::uint8_t WithHighBits(int x, int y) {
  return static_cast<std::uint8_t>(IndexAt(x, y) | ((x * 3 + y) % 16) << 4);
}

// Encodes, checks the length, the header, the spare bits and the trailer, and decodes again.
void ExpectRoundTrip(int width, int height) {
  SCOPED_TRACE(testing::Message() << width << "x" << height);
  const auto w = static_cast<std::size_t>(width);
  const auto h = static_cast<std::size_t>(height);
  std::vector<std::uint8_t> indices(w * h);
  std::vector<std::uint8_t> expected(w * h);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      indices[y * w + x] = WithHighBits(x, y);
      expected[y * w + x] = static_cast<std::uint8_t>(IndexAt(x, y));
    }
  }
  const std::vector<std::uint8_t> image = EncodeBitImage(width, height, indices);

  // The header, four plane rows of whole bytes a row, and the two trailing bytes.
  const std::size_t planeBytes = (w + 7) / 8;
  ASSERT_EQ(image.size(), 4 + 4 * planeBytes * h + 2);
  const std::optional<BitImageHeader> header = ReadBitImageHeader(image);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->Width(), w);
  EXPECT_EQ(header->Height(), h);
  // The low bits of each plane row's last byte that lie past the right edge.
  const auto spare = static_cast<std::uint8_t>((1u << (8 * planeBytes - w)) - 1);
  for (std::size_t planeRow = 0; planeRow < 4 * h; ++planeRow) {
    const std::uint8_t last = image[4 + (planeRow + 1) * planeBytes - 1];
    ASSERT_EQ(last & spare, 0) << "spare bits set in plane row " << planeRow;
  }
  EXPECT_EQ(image[image.size() - 2], 0);
  EXPECT_EQ(image[image.size() - 1], 0);

  std::vector<std::uint8_t> decoded(w * h, 0xEE);
  ASSERT_EQ(DecodeBitImageRows(image, height, decoded.data(), w), height);
  ASSERT_EQ(decoded, expected);
}

TEST(BitImageEncoder, EveryWidthRoundTrips) {
  for (int width = 1; width <= 640; ++width) {
    ExpectRoundTrip(width, 1);
    ExpectRoundTrip(width, 3);
    if (testing::Test::HasFatalFailure()) return;
  }
}

// No limit of the viewer's: tall and oversize pictures, and the largest header words.
TEST(BitImageEncoder, AnySizeAHeaderCanState) {
  ExpectRoundTrip(272, 480);
  ExpectRoundTrip(640, 480);
  ExpectRoundTrip(MaxBitImageSide, 1);
  ExpectRoundTrip(1, MaxBitImageSide);
}

// The bytes themselves, worked out by hand: header words low byte first, the plane of index
// bit 3 first, the leftmost pixel in bit 7; from a pixel rule as from a list of indices.
TEST(BitImageEncoder, TenPixelExample) {
  const std::vector<std::uint8_t> expected = {9,    0,    0,    0,    0x00, 0xC0, 0x0F,
                                              0x00, 0x33, 0x00, 0x55, 0x40, 0,    0};
  EXPECT_EQ(EncodeBitImage(10, 1, [](int x, int) { return x; }), expected);
  EXPECT_EQ(EncodeBitImage(10, 1, [](int x, int) { return x | 0x70; }), expected);
  const std::vector<std::uint8_t> header = {0x2B, 0x01, 0xDF, 0x01};
  const std::vector<std::uint8_t> tall = EncodeBitImage(300, 480, [](int, int) { return 0; });
  EXPECT_EQ(std::vector<std::uint8_t>(tall.begin(), tall.begin() + 4), header);
}

TEST(BitImageEncoder, RefusesSizesNoHeaderHolds) {
  const std::vector<std::uint8_t> four(4, 1);
  EXPECT_THROW(EncodeBitImage(0, 4, four), std::invalid_argument);
  EXPECT_THROW(EncodeBitImage(4, 0, four), std::invalid_argument);
  EXPECT_THROW(EncodeBitImage(-4, -1, four), std::invalid_argument);
  EXPECT_THROW(EncodeBitImage(MaxBitImageSide + 1, 1, [](int, int) { return 0; }),
               std::invalid_argument);
  EXPECT_THROW(EncodeBitImage(1, MaxBitImageSide + 1, [](int, int) { return 0; }),
               std::invalid_argument);
  // One index too few or too many.
  EXPECT_THROW(EncodeBitImage(3, 1, four), std::invalid_argument);
  EXPECT_THROW(EncodeBitImage(5, 1, four), std::invalid_argument);
  EXPECT_NO_THROW(EncodeBitImage(2, 2, four));
}

}  // namespace
