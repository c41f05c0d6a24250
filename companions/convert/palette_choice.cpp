/*
 * Matches 24-bit colours to what the screen can show by trying all 64 levels or colours, and
 * rearranges a finished palette together with the pixels that use it. A PaletteChoice carries VGA
 * and EGA entries side by side, and its screen field selects which are shown and written.
 * Reordering therefore moves both sets alike.
 */
#include "companions/convert/palette_choice.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "platform/adapter/colour_model.h"

namespace {

// Relative luminance: each sRGB component made linear, weighted by how bright it looks.
double Luminance(std::uint32_t rgb) {
  auto linear = [](std::uint32_t component) {
    const double v = component / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(rgb >> 16 & 0xFF) + 0.7152 * linear(rgb >> 8 & 0xFF) +
         0.0722 * linear(rgb & 0xFF);
}

}  // namespace

// The top byte is ignored. The largest result, black against white, is 3 * 255 * 255 = 195075,
// well within an int.
int SquaredRgbDistance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF);
    sum += d * d;
  }
  return sum;
}

std::uint32_t PaletteChoice::Shown(std::size_t i) const {
  if (screen == Screen::Ega) return EgaColourRgb(ega[i]);
  return DacColourRgb(dac[i][0], dac[i][1], dac[i][2]);
}

std::vector<std::uint8_t> PaletteChoice::File() const {
  return screen == Screen::Ega ? EgaPaletteFile(ega) : VgaPaletteFile(dac);
}

std::uint8_t Nearest6Bit(std::uint8_t value) {
  std::uint8_t best = 0;
  for (std::uint8_t v = 1; v < 64; ++v) {
    const auto distance = [value](std::uint8_t level) {
      return std::abs(static_cast<int>(Expand6To8(level)) - value);
    };
    // The strict comparison keeps the lower level on a tie.
    if (distance(v) < distance(best)) best = v;
  }
  return best;
}

std::uint8_t NearestEgaColour(std::uint32_t rgb) {
  std::uint8_t best = 0;
  for (std::uint8_t v = 1; v < 64; ++v) {
    if (SquaredRgbDistance(EgaColourRgb(v), rgb) < SquaredRgbDistance(EgaColourRgb(best), rgb))
      best = v;
  }
  return best;
}

void OrderForScreen(PaletteChoice& palette, int used, std::span<std::uint8_t> indices) {
  // Keeps every place and array index below within the 16 entries, whatever count is passed.
  used = std::clamp(used, 0, 16);
  std::vector<int> byLightness(static_cast<std::size_t>(used));
  std::iota(byLightness.begin(), byLightness.end(), 0);
  std::vector<double> lightness(16);
  for (int i = 0; i < used; ++i)
    lightness[i] = Luminance(palette.Shown(static_cast<std::size_t>(i)));
  // Stable, so colours of equal lightness keep their order and the same input gives the same
  // palette.
  std::stable_sort(byLightness.begin(), byLightness.end(),
                   [&](int a, int b) { return lightness[a] < lightness[b]; });
  // New places: the darkest to 0, the lightest (whose contrast with the darkest is the
  // greatest) to 7, the rest in order through 1-6 and 8-15.
  std::array<int, 16> places{};
  int next = 1;
  for (std::size_t rank = 0; rank < byLightness.size(); ++rank) {
    int place;
    if (rank == 0) {
      place = 0;
    } else if (rank + 1 == byLightness.size()) {
      place = 7;
    } else {
      place = next++;
      // Place 7 is held for the lightest. With 16 colours, ranks 1-6 take 1-6, ranks 7-14 take
      // 8-15 and rank 15 takes 7, filling each place once; with 3, the places are 0, 1 and 7.
      if (place == 7) place = next++;
    }
    places[static_cast<std::size_t>(byLightness[rank])] = place;
  }
  // Built in a copy because old entries are still being read while new places are filled. Places
  // left without a colour become black.
  PaletteChoice ordered = palette;
  ordered.dac.fill({0, 0, 0});
  ordered.ega.fill(0);
  for (int i = 0; i < used; ++i) {
    ordered.dac[static_cast<std::size_t>(places[i])] = palette.dac[static_cast<std::size_t>(i)];
    ordered.ega[static_cast<std::size_t>(places[i])] = palette.ega[static_cast<std::size_t>(i)];
  }
  palette = ordered;
  // The pixels must move with the palette or their colours would change. The mask keeps the lookup
  // inside the array, and an index at or past `used` becomes 0.
  for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(places[index & 15]);
}
