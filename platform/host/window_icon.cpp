#include "platform/host/window_icon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace {

// A rectangle with rounded corners, in units of the icon's side (0 to 1), painted over those
// before it.
struct Shape {
  double left, top, right, bottom;
  double radius;
  std::uint32_t colour;  // 0xRRGGBB

  bool Covers(double x, double y) const {
    if (x < left || x >= right || y < top || y >= bottom) return false;
    // Inside the square at a corner, the point must be inside its circle.
    const double cx = std::clamp(x, left + radius, right - radius);
    const double cy = std::clamp(y, top + radius, bottom - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
  }
};

// The monitor's case and stand in the EGA greys, its screen black, and on it a sunset in the
// standard colours: bands of magenta, red and light red, a yellow sun half under the horizon of a
// blue sea with light cyan glints.
constexpr std::array<Shape, 12> Shapes{{
    {0.36, 0.74, 0.64, 0.88, 0.00, 0x555555},  // neck
    {0.22, 0.84, 0.78, 0.94, 0.04, 0x555555},  // foot
    {0.04, 0.08, 0.96, 0.80, 0.09, 0x555555},  // case, its rim
    {0.07, 0.11, 0.93, 0.77, 0.07, 0xAAAAAA},  // case
    {0.14, 0.17, 0.86, 0.68, 0.02, 0x000000},  // screen
    {0.17, 0.20, 0.83, 0.29, 0.00, 0xAA00AA},  // sky
    {0.17, 0.29, 0.83, 0.38, 0.00, 0xAA0000},
    {0.17, 0.38, 0.83, 0.50, 0.00, 0xFF5555},
    {0.35, 0.35, 0.65, 0.65, 0.15, 0xFFFF55},  // sun
    {0.17, 0.50, 0.83, 0.65, 0.00, 0x0000AA},  // sea
    {0.30, 0.54, 0.70, 0.57, 0.00, 0x55FFFF},  // glints
    {0.40, 0.60, 0.60, 0.62, 0.00, 0x55FFFF},
}};

constexpr int SamplesPerSide = 4;

// The first of `count` sample positions (i + 0.5) / count at or past `edge`.
int FirstSampleFrom(double edge, int count) {
  return std::clamp(static_cast<int>(std::ceil(edge * count - 0.5)), 0, count);
}

}  // namespace

std::vector<std::uint32_t> DrawWindowIcon(int size) {
  // Each shape painted over those before it on a grid of samples, SamplesPerSide a pixel each
  // way; then each pixel is the mean of its samples, its alpha the share they cover.
  const int side = size * SamplesPerSide;
  std::vector<std::int32_t> samples(static_cast<std::size_t>(side) * side, -1);
  for (const Shape& shape : Shapes) {
    const int x0 = FirstSampleFrom(shape.left, side), x1 = FirstSampleFrom(shape.right, side);
    const int y0 = FirstSampleFrom(shape.top, side), y1 = FirstSampleFrom(shape.bottom, side);
    for (int y = y0; y < y1; ++y) {
      for (int x = x0; x < x1; ++x) {
        if (shape.radius > 0 && !shape.Covers((x + 0.5) / side, (y + 0.5) / side)) continue;
        samples[static_cast<std::size_t>(y) * side + x] = static_cast<std::int32_t>(shape.colour);
      }
    }
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  for (int py = 0; py < size; ++py) {
    for (int px = 0; px < size; ++px) {
      std::array<std::uint32_t, 3> sum{};
      std::uint32_t covered = 0;
      for (int sy = 0; sy < SamplesPerSide; ++sy) {
        for (int sx = 0; sx < SamplesPerSide; ++sx) {
          const std::int32_t colour =
              samples[static_cast<std::size_t>(py * SamplesPerSide + sy) * side +
                      px * SamplesPerSide + sx];
          if (colour < 0) continue;
          ++covered;
          for (int c = 0; c < 3; ++c) {
            sum[c] += static_cast<std::uint32_t>(colour) >> (16 - 8 * c) & 255;
          }
        }
      }
      std::uint32_t pixel = 0;
      if (covered > 0) {
        constexpr std::uint32_t PerPixel = SamplesPerSide * SamplesPerSide;
        pixel = (covered * 255 + PerPixel / 2) / PerPixel << 24;
        for (int c = 0; c < 3; ++c) pixel |= (sum[c] + covered / 2) / covered << (16 - 8 * c);
      }
      pixels[static_cast<std::size_t>(py) * size + px] = pixel;
    }
  }
  return pixels;
}

std::string WindowIconSvg() {
  constexpr int Side = 256;
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" "
      "viewBox=\"0 0 256 256\">\n";
  for (const Shape& shape : Shapes) {
    char element[200];
    std::snprintf(element, sizeof element,
                  "  <rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" rx=\"%g\" "
                  "fill=\"#%06X\"/>\n",
                  shape.left * Side, shape.top * Side, (shape.right - shape.left) * Side,
                  (shape.bottom - shape.top) * Side, shape.radius * Side,
                  static_cast<unsigned>(shape.colour));
    svg += element;
  }
  svg += "</svg>\n";
  return svg;
}
