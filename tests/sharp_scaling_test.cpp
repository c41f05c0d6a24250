// Sharp scaling: an output pixel inside one frame pixel shows its colour exactly, one across an
// edge mixes the pixels it covers by how much of it each covers.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/host/frame_presentation.h"

namespace {

constexpr std::uint32_t Black = 0x000000;
constexpr std::uint32_t White = 0xFFFFFF;

// Colours 0 and 1 black and white, the rest with four distinct bytes each.
std::array<std::uint32_t, 16> Colours() {
  std::array<std::uint32_t, 16> colours{Black, White};
  for (std::uint32_t i = 2; i < 16; ++i) {
    colours[i] = (0x11u * i) | (0xF0u - 9 * i) << 8 | (0x35u + 13 * i) << 16 | (0x80u + i) << 24;
  }
  return colours;
}

std::vector<std::uint32_t> Sharp(const std::vector<std::uint8_t>& indices, std::size_t width,
                                 std::size_t height, std::size_t outWidth, std::size_t outHeight) {
  const auto colours = Colours();
  std::vector<std::uint32_t> out(outWidth * outHeight, 0xDEADBEEF);
  ExpandFrameSharp(indices.data(), width, height, colours.data(),
                   reinterpret_cast<std::uint8_t*>(out.data()), outWidth * 4, outWidth, outHeight);
  return out;
}

// One row of 1-pixel black and white stripes, worked by hand. At 1.5 every second output pixel
// is half of each; at 2.25 the edges fall a quarter, a half and three quarters into an output
// pixel, so each stripe is two or three whole pixels plus its share of a mixed one, and every
// stripe holds as much of its colour as the others: 2.25 pixels' worth.
TEST(SharpScaling, StripesAtScalesThatAreNotWhole) {
  const std::vector<std::uint8_t> stripes{0, 1, 0, 1};
  EXPECT_EQ(Sharp(stripes, 4, 1, 6, 1),
            (std::vector<std::uint32_t>{Black, 0x808080, White, Black, 0x808080, White}));
  // Output pixel 2 is a quarter black and three quarters white; 4 half and half; 6 three
  // quarters black.
  EXPECT_EQ(Sharp(stripes, 4, 1, 9, 1),
            (std::vector<std::uint32_t>{Black, Black, 0xBFBFBF, White, 0x808080, Black, 0x404040,
                                        White, White}));
  // Down a column, the same.
  EXPECT_EQ(Sharp(stripes, 1, 4, 1, 6),
            (std::vector<std::uint32_t>{Black, 0x808080, White, Black, 0x808080, White}));
}

// Across the corner of four pixels at 1.5 both ways: the middle output pixel is a quarter of
// each; its neighbours along the edges half of two.
TEST(SharpScaling, ACornerMixesFourPixels) {
  const std::vector<std::uint8_t> checks{0, 1, 1, 0};
  const std::vector<std::uint32_t> out = Sharp(checks, 2, 2, 3, 3);
  EXPECT_EQ(out, (std::vector<std::uint32_t>{Black, 0x808080, White,        //
                                             0x808080, 0x808080, 0x808080,  //
                                             White, 0x808080, Black}));
}

// The exact share of each colour under every output pixel, worked out apart from the scaler
// with real numbers, against what it wrote: exactly the colour where the output pixel lies
// inside one frame pixel; within 1 of 255 per byte where every share is a whole number of
// 256ths (two roundings of at most a half each, at 1.5, 2.25 and 1.375); within 2
// where the shares themselves are rounded to 256ths. The rows run to a
// pitch wider than the picture, whose padding stays as it was.
TEST(SharpScaling, EveryByteIsTheCoverageWeightedMix) {
  struct Size {
    std::size_t width, height, outWidth, outHeight;
    double tolerance;
  };
  const auto colours = Colours();
  for (Size size :
       {Size{8, 6, 12, 9, 1.0}, Size{16, 12, 36, 27, 1.0}, Size{40, 32, 55, 44, 1.0},
        Size{10, 7, 23, 16, 2.0}, Size{640, 350, 1280, 960, 2.0}, Size{40, 35, 55, 48, 2.0}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " to " +
                 std::to_string(size.outWidth) + "x" + std::to_string(size.outHeight));
    std::vector<std::uint8_t> indices(size.width * size.height);
    for (std::size_t i = 0; i < indices.size(); ++i) {
      indices[i] = static_cast<std::uint8_t>((i * 5 + i / 7 + i / size.width) % 16 | 0x30);
    }
    const std::size_t pitchPixels = size.outWidth + 5;
    std::vector<std::uint32_t> out(pitchPixels * size.outHeight, 0xDEADBEEF);
    ExpandFrameSharp(indices.data(), size.width, size.height, colours.data(),
                     reinterpret_cast<std::uint8_t*>(out.data()), pitchPixels * 4, size.outWidth,
                     size.outHeight);
    const double sx = static_cast<double>(size.width) / static_cast<double>(size.outWidth);
    const double sy = static_cast<double>(size.height) / static_cast<double>(size.outHeight);
    for (std::size_t y = 0; y < size.outHeight; ++y) {
      for (std::size_t x = 0; x < pitchPixels; ++x) {
        const std::uint32_t got = out[y * pitchPixels + x];
        if (x >= size.outWidth) {
          ASSERT_EQ(got, 0xDEADBEEF) << "padding x " << x << " y " << y;
          continue;
        }
        // The output pixel's box in frame pixels, and each frame pixel's area inside it.
        const double left = static_cast<double>(x) * sx, right = left + sx;
        const double top = static_cast<double>(y) * sy, bottom = top + sy;
        std::array<double, 4> want{};
        int pixelsCovered = 0;
        std::uint32_t only = 0;
        for (auto fy = static_cast<std::size_t>(top); static_cast<double>(fy) < bottom; ++fy) {
          for (auto fx = static_cast<std::size_t>(left); static_cast<double>(fx) < right; ++fx) {
            const auto px = static_cast<double>(fx), py = static_cast<double>(fy);
            const double area = (std::min(right, px + 1) - std::max(left, px)) *
                                (std::min(bottom, py + 1) - std::max(top, py)) / (sx * sy);
            if (area <= 1e-9) continue;
            ++pixelsCovered;
            only = colours[indices[fy * size.width + fx] & 15];
            for (int b = 0; b < 4; ++b) want[b] += area * static_cast<double>(only >> 8 * b & 255);
          }
        }
        if (pixelsCovered == 1) {
          ASSERT_EQ(got, only) << "x " << x << " y " << y;
          continue;
        }
        for (int b = 0; b < 4; ++b) {
          // The allowance: the real arithmetic's own error, not the scaler's.
          ASSERT_NEAR(static_cast<double>(got >> 8 * b & 255), want[b], size.tolerance + 1e-9)
              << "x " << x << " y " << y << " byte " << b;
        }
      }
    }
  }
}

// Whole scales, and an axis that shrinks, are the nearest-neighbour picture pixel for pixel;
// and at the EGA screen's 2.74 rows a pixel, the output pixel under the centre of every
// emulated pixel shows its colour exactly, as the end-to-end tests read it back.
TEST(SharpScaling, WholeScalesAndPixelCentresAreExact) {
  const auto colours = Colours();
  struct Size {
    std::size_t width, height, outWidth, outHeight;
  };
  for (Size size :
       {Size{64, 48, 128, 96}, Size{64, 48, 192, 144}, Size{33, 7, 33, 7}, Size{64, 48, 40, 30}}) {
    std::vector<std::uint8_t> indices(size.width * size.height);
    for (std::size_t i = 0; i < indices.size(); ++i) indices[i] = static_cast<std::uint8_t>(i * 7);
    std::vector<std::uint32_t> sharp(size.outWidth * size.outHeight);
    std::vector<std::uint32_t> nearest(size.outWidth * size.outHeight);
    ExpandFrameSharp(indices.data(), size.width, size.height, colours.data(),
                     reinterpret_cast<std::uint8_t*>(sharp.data()), size.outWidth * 4,
                     size.outWidth, size.outHeight);
    ExpandFrameScaled(indices.data(), size.width, size.height, colours.data(),
                      reinterpret_cast<std::uint8_t*>(nearest.data()), size.outWidth * 4,
                      size.outWidth, size.outHeight);
    EXPECT_EQ(sharp, nearest) << size.outWidth << "x" << size.outHeight;
  }

  std::vector<std::uint8_t> ega(640 * 350);
  for (std::size_t i = 0; i < ega.size(); ++i)
    ega[i] = static_cast<std::uint8_t>(i % 640 / 3 + i / 640);
  const std::vector<std::uint32_t> out = Sharp(ega, 640, 350, 1280, 960);
  for (std::size_t y = 0; y < 350; ++y) {
    const auto centreY = static_cast<std::size_t>((static_cast<double>(y) + 0.5) * 960 / 350);
    for (std::size_t x = 0; x < 640; ++x) {
      ASSERT_EQ(out[centreY * 1280 + 2 * x + 1], colours[ega[y * 640 + x] & 15])
          << "x " << x << " y " << y;
    }
  }
}

}  // namespace
