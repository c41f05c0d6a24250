// Colour indices to 32-bit pixels: every expander this processor runs against the lookup
// out[i] = colours[indices[i] & 15].
#include "platform/host/frame_presentation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Sixteen colours whose four bytes all differ, so that a byte taken from the wrong table or
// the wrong pixel shows.
std::array<std::uint32_t, 16> DistinctColours() {
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) {
    colours[i] = (0x10u + i) | (0x40u + i) << 8 | (0x80u + i) << 16 | (0xC0u + i) << 24;
  }
  return colours;
}

// Indices in a run that no step width divides, with every byte value, high bits included.
std::vector<std::uint8_t> Indices(std::size_t count) {
  std::vector<std::uint8_t> indices(count);
  for (std::size_t i = 0; i < count; ++i) indices[i] = static_cast<std::uint8_t>(i * 7 + i / 16);
  return indices;
}

TEST(FrameColours, EveryExpanderLooksUpEveryIndexAtEveryLength) {
  const auto colours = DistinctColours();
  for (const NamedColourExpander& expander : AvailableColourExpanders()) {
    for (std::size_t count : {0, 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 255, 256, 640, 641}) {
      SCOPED_TRACE(std::string(expander.name) + " count " + std::to_string(count));
      const std::vector<std::uint8_t> indices = Indices(count);
      // One guard pixel after the run must stay as it was.
      std::vector<std::uint32_t> out(count + 1, 0xDEADBEEF);
      expander.expand(indices.data(), count, colours.data(), out.data());
      for (std::size_t i = 0; i < count; ++i) {
        ASSERT_EQ(out[i], colours[indices[i] & 15]) << "pixel " << i;
      }
      EXPECT_EQ(out[count], 0xDEADBEEF);
    }
  }
}

TEST(FrameColours, EveryByteValueMapsToItsLowNibble) {
  const auto colours = DistinctColours();
  std::vector<std::uint8_t> indices(256);
  for (int i = 0; i < 256; ++i) indices[i] = static_cast<std::uint8_t>(i);
  for (const NamedColourExpander& expander : AvailableColourExpanders()) {
    SCOPED_TRACE(expander.name);
    std::vector<std::uint32_t> out(256);
    // From an odd start, so that no load is aligned.
    expander.expand(indices.data() + 1, 255, colours.data(), out.data());
    for (int i = 0; i < 255; ++i) ASSERT_EQ(out[i], colours[(i + 1) & 15]) << "value " << i + 1;
  }
}

TEST(FrameColours, FrameRowsGoToTheirPitchAndLeaveThePaddingAlone) {
  const auto colours = DistinctColours();
  constexpr std::size_t Width = 37;
  constexpr std::size_t Height = 5;
  for (std::size_t pitch : {Width * 4, Width * 4 + 12}) {
    SCOPED_TRACE("pitch " + std::to_string(pitch));
    const std::vector<std::uint8_t> indices = Indices(Width * Height);
    std::vector<std::uint32_t> out(pitch / 4 * Height, 0xDEADBEEF);
    ExpandFrameToColours(indices.data(), Width, Height, colours.data(),
                         reinterpret_cast<std::uint8_t*>(out.data()), pitch);
    for (std::size_t y = 0; y < Height; ++y) {
      for (std::size_t x = 0; x < pitch / 4; ++x) {
        const std::uint32_t expected =
            x < Width ? colours[indices[y * Width + x] & 15] : 0xDEADBEEF;
        ASSERT_EQ(out[y * (pitch / 4) + x], expected) << "x " << x << " y " << y;
      }
    }
  }
}

// Each output pixel shows the frame pixel under its centre: at twice the size every pixel is a
// 2x2 block, and the EGA frame's 350 rows stretch to a 4:3 picture of any height.
TEST(FrameColours, ScaledFrameShowsThePixelUnderEachCentre) {
  const auto colours = DistinctColours();
  struct Size {
    std::size_t width, height, outWidth, outHeight;
  };
  for (Size size : {Size{64, 48, 128, 96}, Size{640, 350, 640, 480}, Size{640, 350, 1000, 750},
                    Size{37, 5, 111, 16}, Size{64, 48, 40, 30}, Size{33, 7, 33, 7}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " to " +
                 std::to_string(size.outWidth) + "x" + std::to_string(size.outHeight));
    const std::vector<std::uint8_t> indices = Indices(size.width * size.height);
    const std::size_t pitchPixels = size.outWidth + 3;
    std::vector<std::uint32_t> out(pitchPixels * size.outHeight, 0xDEADBEEF);
    ExpandFrameScaled(indices.data(), size.width, size.height, colours.data(),
                      reinterpret_cast<std::uint8_t*>(out.data()), pitchPixels * 4, size.outWidth,
                      size.outHeight);
    for (std::size_t y = 0; y < size.outHeight; ++y) {
      const std::size_t sourceY = (2 * y + 1) * size.height / (2 * size.outHeight);
      for (std::size_t x = 0; x < pitchPixels; ++x) {
        const std::size_t sourceX = (2 * x + 1) * size.width / (2 * size.outWidth);
        const std::uint32_t expected =
            x < size.outWidth ? colours[indices[sourceY * size.width + sourceX] & 15] : 0xDEADBEEF;
        ASSERT_EQ(out[y * pitchPixels + x], expected) << "x " << x << " y " << y;
      }
    }
  }
  // Twice the size: the output pixel (2x + 1, 2y + 1) is frame pixel (x, y).
  const std::vector<std::uint8_t> indices = Indices(64 * 48);
  std::vector<std::uint32_t> out(128 * 96);
  ExpandFrameScaled(indices.data(), 64, 48, colours.data(),
                    reinterpret_cast<std::uint8_t*>(out.data()), 128 * 4, 128, 96);
  EXPECT_EQ(out[(2 * 7 + 1) * 128 + 2 * 5 + 1], colours[indices[7 * 64 + 5] & 15]);
  EXPECT_EQ(out[(2 * 7) * 128 + 2 * 5], colours[indices[7 * 64 + 5] & 15]);
}

}  // namespace
