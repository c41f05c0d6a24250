// Writes a photo-like PNG drawn from formulas of our own: a lake under mountains at sunset,
// with clouds, ripples, a soft vignette and film grain, so that a 16-colour conversion has
// smooth gradients and fine noise to cope with, as with a real photo.
//
//   make_photo <width> <height> <out.png>
//
// The same size gives the same bytes on every machine: the noise is a hash of the position.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "companions/common/output_file.h"
#include "companions/common/png_writer.h"

namespace {

struct Colour {
  double r, g, b;
};

Colour Mix(Colour a, Colour b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Colour Scale(Colour c, double k) {
  return {c.r * k, c.g * k, c.b * k};
}

std::uint32_t Hash(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ull ^
                    static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4Full ^ seed * 0x165667B1ull;
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return static_cast<std::uint32_t>(h);
}

double Random(std::int64_t x, std::int64_t y, std::uint32_t seed) {
  return Hash(x, y, seed) / 4294967296.0;
}

// Value noise, smoothly interpolated between lattice points.
double Noise(double x, double y, std::uint32_t seed) {
  const double fx = std::floor(x), fy = std::floor(y);
  const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
  auto smooth = [](double t) { return t * t * (3 - 2 * t); };
  const double tx = smooth(x - fx), ty = smooth(y - fy);
  const double a = Random(ix, iy, seed), b = Random(ix + 1, iy, seed);
  const double c = Random(ix, iy + 1, seed), d = Random(ix + 1, iy + 1, seed);
  return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
}

double Fractal(double x, double y, std::uint32_t seed, int octaves) {
  double sum = 0, amplitude = 0.5, total = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise(x, y, seed + static_cast<std::uint32_t>(i));
    total += amplitude;
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum / total;
}

// A roughly Gaussian grain from the sum of four uniform values.
double Grain(int x, int y) {
  double sum = 0;
  for (std::uint32_t k = 0; k < 4; ++k) sum += Random(x, y, 900 + k);
  return (sum - 2.0) * 1.7;
}

constexpr double Horizon = 0.56;
constexpr double SunX = 0.66, SunY = 0.27, SunRadius = 0.032;

Colour Sky(double u, double v, double aspect) {
  const Colour top{28, 46, 112}, middle{118, 120, 178}, low{246, 164, 96},
      glowColour{255, 214, 150};
  Colour sky = v < 0.3 ? Mix(top, middle, v / 0.3) : Mix(middle, low, (v - 0.3) / (Horizon - 0.3));
  const double dx = (u - SunX) * aspect, dy = v - SunY;
  const double distance = std::sqrt(dx * dx + dy * dy);
  sky = Mix(sky, glowColour, 0.75 * std::exp(-distance / 0.09));
  // Clouds: stretched noise, lit orange from the sun below them.
  const double cloud = Fractal(u * aspect * 3.0, v * 11.0, 11, 5);
  const double cover =
      std::clamp((cloud - 0.52) * 4.0, 0.0, 1.0) * std::clamp(1.2 - v * 1.6, 0.0, 1.0);
  const Colour lit = Mix(Colour{92, 70, 110}, Colour{255, 150, 110},
                         std::clamp(v / Horizon + 0.2 - distance, 0.0, 1.0));
  sky = Mix(sky, lit, cover * 0.85);
  if (distance < SunRadius)
    sky = Mix(sky, Colour{255, 246, 220}, std::clamp((SunRadius - distance) / 0.004, 0.0, 1.0));
  return sky;
}

// The heights of the two ranges of mountains above the horizon, at u.
double FarRidge(double u, double aspect) {
  const double ridge = 1 - std::abs(2 * Fractal(u * aspect * 1.3, 3.5, 21, 6) - 1);
  return Horizon - 0.05 - 0.22 * std::pow(ridge, 2.2);
}
double NearRidge(double u, double aspect) {
  return Horizon - 0.02 - 0.16 * std::pow(Fractal(u * aspect * 1.4 + 7, 8.5, 37, 6), 1.6) -
         0.06 * std::max(0.0, u - 0.75);
}

Colour Land(double u, double v, double aspect) {
  Colour colour = Sky(u, v, aspect);
  const double far = FarRidge(u, aspect);
  if (v > far) {
    const double haze = std::clamp((v - far) / 0.12, 0.0, 1.0);
    colour = Mix(Colour{122, 96, 132}, Colour{150, 112, 128}, haze * 0.6);
    colour = Scale(colour, 0.9 + 0.2 * Fractal(u * aspect * 30, v * 30, 51, 3));
  }
  const double near = NearRidge(u, aspect);
  if (v > near) {
    const double texture = Fractal(u * aspect * 40, v * 60, 61, 4);
    colour = Mix(Colour{46, 52, 44}, Colour{88, 78, 58}, texture);
    colour = Mix(colour, Colour{140, 96, 70}, std::clamp((near + 0.03 - v) / 0.03, 0.0, 1.0) * 0.5);
  }
  return colour;
}

Colour Scene(double u, double v, double aspect) {
  if (v < Horizon) return Land(u, v, aspect);
  // The lake mirrors what is above the horizon, broken up by ripples, and darker.
  const double depth = v - Horizon;
  const double ripple =
      0.004 * std::sin(v * 900.0 / (1 + depth * 8) + Fractal(u * aspect * 8, v * 40, 71, 3) * 6) +
      0.006 * (Fractal(u * aspect * 4, v * 90, 81, 3) - 0.5);
  Colour colour = Land(u + ripple, Horizon - depth * 1.1, aspect);
  colour = Mix(Scale(colour, 0.78), Colour{30, 40, 70}, depth * 1.3);
  // The sun's path on the water.
  const double path = std::exp(-std::pow((u - SunX) * aspect / (0.015 + depth * 0.2), 2));
  const double sparkle = std::clamp(Fractal(u * aspect * 60, v * 300, 91, 2) * 2 - 0.7, 0.0, 1.0);
  colour = Mix(colour, Colour{255, 206, 140}, path * sparkle * (1 - depth * 1.8));
  // The near shore: grass and stones.
  const double shore = 0.9 - 0.05 * Fractal(u * aspect * 5, 2.5, 101, 4);
  if (v > shore) {
    const double texture = Fractal(u * aspect * 120, v * 90, 111, 4);
    colour = Mix(Colour{24, 36, 20}, Colour{82, 100, 46}, texture);
  }
  return colour;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_photo <width> <height> <out.png>\n");
    return 2;
  }
  const int width = std::stoi(argv[1]);
  const int height = std::stoi(argv[2]);
  if (width < 1 || height < 1 || width > 8192 || height > 8192) {
    std::fprintf(stderr, "make_photo: sides of 1 to 8192 pixels\n");
    return 2;
  }
  const double aspect = static_cast<double>(width) / height;
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Four samples a pixel, as a lens and sensor average the scene.
      Colour sum{0, 0, 0};
      for (int s = 0; s < 4; ++s) {
        const double u = (x + 0.25 + 0.5 * (s & 1)) / width;
        const double v = (y + 0.25 + 0.5 * (s >> 1)) / height;
        const Colour c = Scene(u, v, aspect);
        sum = {sum.r + c.r / 4, sum.g + c.g / 4, sum.b + c.b / 4};
      }
      const double du = (x + 0.5) / width - 0.5, dv = (y + 0.5) / height - 0.5;
      const double vignette = 1 - 0.35 * (du * du + dv * dv) * 2;
      const double grain = Grain(x, y);
      std::uint8_t* to = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
      for (int c = 0; c < 3; ++c) {
        const double value = (c == 0 ? sum.r : c == 1 ? sum.g : sum.b) * vignette + grain * 2.2;
        to[c] = static_cast<std::uint8_t>(std::clamp(std::lround(value), 0L, 255L));
      }
    }
  }
  WriteOutputFile(argv[3], RgbPng(width, height, rgb));
  return 0;
}
