// Writes the sample pictures and palette files into a directory. Every picture is drawn here
// from a formula, so the samples can be made again byte for byte: make_samples <directory>.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/bit_image_encoder.h"

namespace {

// The 4x4 ordered-dither threshold, 0..15.
int Bayer4(int x, int y) {
  static constexpr std::array<std::array<int, 4>, 4> matrix{
      {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};
  return matrix[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)];
}

// A ramp over colours first..last by `position` in 0..1, dithered between neighbouring steps.
int DitheredRamp(double position, int first, int last, int x, int y) {
  const double steps = position * (last - first);
  const int base = static_cast<int>(std::floor(steps));
  const int fraction16 = static_cast<int>((steps - base) * 16);
  const int index = first + base + (fraction16 > Bayer4(x, y) ? 1 : 0);
  return std::min(std::max(index, first), last);
}

double Distance(double x, double y, double cx, double cy) {
  return std::hypot(x - cx, y - cy);
}

// The 16 standard colours as bars, checker dithers of each colour with its opposite,
// resolution wedges, a circle and centre lines: every colour and every pixel width visible.
int TestCard(int x, int y) {
  constexpr int Width = 640;
  constexpr int Height = 204;
  if (x == 0 || y == 0 || x == Width - 1 || y == Height - 1) return 15;
  const double radius = Distance(x, y, 319.5, 101.5);
  if (std::abs(radius - 96.0) < 1.0) return 14;
  if (x == 319 || x == 320 || y == 101 || y == 102) return 12;
  if (y < 100) return x / 40;
  if (y < 150) {
    const int colour = x / 40;
    return (x + y) % 2 == 0 ? colour : 15 - colour;
  }
  // Four wedges of 160 pixels: stripes 1, 2, 4 and 8 pixels wide.
  const int stripe = 1 << (x / 160);
  return (x / stripe) % 2 == 0 ? 15 : 0;
}

// A dithered sky of colours 0..11, a sun of colour 15 on the horizon, a sea of 12..14.
int Sunset(int x, int y) {
  constexpr int Horizon = 150;
  if (y < Horizon) {
    if (Distance(x, y, 420, Horizon) < 56) return 15;
    return DitheredRamp(y / double(Horizon - 1), 0, 11, x, y);
  }
  const int depth = y - Horizon;
  const double glitter = std::sin(x * 0.11 + depth * depth * 0.05) + std::sin(x * 0.037);
  if (std::abs(x - 420) < 60 - depth && glitter > 0.6) return 15;
  if (glitter > 1.2) return 14;
  return DitheredRamp(depth / 53.0, 12, 13, x, y);
}

// A tower against a dithered sky on a 272x480 picture; a cellar band begins at row 350, the
// last row the EGA screen shows being 349, so a cut picture is easy to tell from a whole one.
int Tower(int x, int y) {
  constexpr int Ground = 330;
  constexpr int EgaRows = 350;
  if (y == EgaRows) return 12;
  if (y > EgaRows) {
    const bool brick = ((y - EgaRows) / 8 + (x / 16)) % 2 == 0;
    return brick ? 13 : 14;
  }
  const int towerLeft = 96;
  const int towerRight = 176;
  const int top = 90;
  if (x >= towerLeft && x < towerRight && y >= top && y < Ground) {
    // Battlements, windows, then brick courses.
    if (y < top + 12 && (x - towerLeft) / 10 % 2 == 1) return DitheredRamp(y / 329.0, 0, 7, x, y);
    if (y % 40 > 14 && y % 40 < 30 && std::abs(x - 136) < 7) return 0;
    if (y % 8 == 0 || (x + (y / 8 % 2) * 8) % 16 == 0) return 8;
    return 9;
  }
  if (y >= Ground) return (x / 4 + y) % 5 == 0 ? 11 : 10;
  if (Distance(x, y, 220, 50) < 18) return 15;
  return DitheredRamp(y / double(Ground - 1), 0, 7, x, y);
}

// The Mandelbrot set: inside colour 0, outside colours 1..15 by escape time.
int Mandelbrot(int x, int y) {
  const double cr = -2.2 + x * (3.2 / 320.0);
  const double ci = -1.2 + y * (2.4 / 200.0);
  double zr = 0;
  double zi = 0;
  for (int i = 0; i < 90; ++i) {
    const double next = zr * zr - zi * zi + cr;
    zi = 2 * zr * zi + ci;
    zr = next;
    if (zr * zr + zi * zi > 4) return 1 + i % 15;
  }
  return 0;
}

// Concentric rings, 404 pixels wide so every plane row ends in spare bits.
int Rings(int x, int y) {
  const double a = Distance(x, y, 130, 80);
  const double b = Distance(x, y, 290, 70);
  return static_cast<int>(std::min(a, b) / 6) % 16;
}

// A 37x23 face: a width that is no multiple of 8, on the smallest scale.
int Icon(int x, int y) {
  const double r = Distance(x, y, 18, 11);
  if (r > 11.5) return 1;
  if (r > 10.5) return 0;
  if (Distance(x, y, 14, 8) < 2 || Distance(x, y, 22, 8) < 2) return 0;
  if (y > 12 && y < 17 && std::abs(r - 6.5) < 1) return 4;
  return 14;
}

using Triple = std::array<int, 3>;

// A 48-byte VGA palette: the 16 colours as red, green, blue in 0..63.
std::vector<std::uint8_t> VgaPalette(const std::array<Triple, 16>& colours) {
  std::vector<std::uint8_t> bytes;
  for (const Triple& colour : colours) {
    for (int value : colour) bytes.push_back(static_cast<std::uint8_t>(value));
  }
  return bytes;
}

// Colour `i` of 16 between two triples.
Triple Blend(const Triple& from, const Triple& to, int i, int steps) {
  Triple out{};
  for (std::size_t c = 0; c < 3; ++c) out[c] = from[c] + (to[c] - from[c]) * i / (steps - 1);
  return out;
}

std::vector<std::uint8_t> SunsetPalette() {
  std::array<Triple, 16> colours{};
  for (int i = 0; i < 12; ++i) {
    colours[static_cast<std::size_t>(i)] =
        i < 6 ? Blend({8, 2, 20}, {48, 10, 30}, i, 6) : Blend({52, 16, 20}, {63, 44, 12}, i - 6, 6);
  }
  colours[12] = {10, 6, 24};
  colours[13] = {4, 2, 14};
  colours[14] = {40, 20, 30};
  colours[15] = {63, 58, 30};
  return VgaPalette(colours);
}

std::vector<std::uint8_t> TowerPalette() {
  std::array<Triple, 16> colours{};
  for (int i = 0; i < 8; ++i)
    colours[static_cast<std::size_t>(i)] = Blend({6, 10, 32}, {40, 52, 63}, i, 8);
  colours[8] = {24, 14, 10};
  colours[9] = {44, 28, 18};
  colours[10] = {10, 30, 8};
  colours[11] = {20, 44, 12};
  colours[12] = {63, 0, 0};
  colours[13] = {30, 30, 30};
  colours[14] = {18, 18, 18};
  colours[15] = {63, 63, 48};
  return VgaPalette(colours);
}

std::vector<std::uint8_t> MandelbrotPalette() {
  std::array<Triple, 16> colours{};
  colours[0] = {0, 0, 0};
  for (int i = 1; i < 16; ++i) {
    colours[static_cast<std::size_t>(i)] = i < 8 ? Blend({0, 4, 24}, {40, 56, 63}, i - 1, 7)
                                                 : Blend({63, 56, 40}, {40, 8, 0}, i - 8, 8);
  }
  return VgaPalette(colours);
}

std::vector<std::uint8_t> GreyPalette() {
  std::array<Triple, 16> colours{};
  for (int i = 0; i < 16; ++i)
    colours[static_cast<std::size_t>(i)] = {i * 63 / 15, i * 63 / 15, i * 63 / 15};
  return VgaPalette(colours);
}

// A 17-byte EGA palette: a count and 16 EGA colour values (rgbRGB, low bits two thirds).
std::vector<std::uint8_t> EgaPalette(int count, const std::array<int, 16>& values) {
  std::vector<std::uint8_t> bytes{static_cast<std::uint8_t>(count)};
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

// Reds, oranges and yellows of the 64 EGA colours, for the rings.
std::vector<std::uint8_t> RingsPalette() {
  return EgaPalette(16, {0, 32, 4, 36, 6, 38, 54, 62, 46, 38, 6, 36, 4, 32, 7, 63});
}

// The same warm colours for every picture when named on the command line with /e; the count
// 15 leaves colour 15 at its white.
std::vector<std::uint8_t> WarmPalette() {
  return EgaPalette(15, {0, 4, 32, 36, 6, 38, 20, 52, 54, 60, 62, 46, 39, 7, 56, 0});
}

bool WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_samples <directory>\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);

  struct Sample {
    const char* name;
    std::vector<std::uint8_t> bytes;
  };
  const std::vector<Sample> samples{
      {"CARD.IMG", EncodeBitImage(640, 204, TestCard)},
      {"SUNSET.IMG", EncodeBitImage(640, 204, Sunset)},
      {"SUNSET.PAL", SunsetPalette()},
      {"TOWER.IMG", EncodeBitImage(272, 480, Tower)},
      {"TOWER.PAL", TowerPalette()},
      {"MANDEL.IMG", EncodeBitImage(320, 200, Mandelbrot)},
      {"MANDEL.PAL", MandelbrotPalette()},
      {"RINGS.IMG", EncodeBitImage(404, 160, Rings)},
      {"RINGS.PAL", RingsPalette()},
      {"ICON.IMG", EncodeBitImage(37, 23, Icon)},
      {"GREY.PAL", GreyPalette()},
      {"WARM.PAL", WarmPalette()},
  };
  for (const Sample& sample : samples) {
    if (!WriteFile(dir / sample.name, sample.bytes)) {
      std::fprintf(stderr, "make_samples: cannot write %s\n", (dir / sample.name).c_str());
      return 1;
    }
  }
  return 0;
}
