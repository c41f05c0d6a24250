#include "companions/convert/quantise.h"

#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "companions/common/failure.h"
#include "platform/adapter/colour_model.h"

// libimagequant runs its loops on OpenMP threads. On pictures this small, starting and
// waiting for them costs more than they save (1.5 to 10 times the single-threaded time,
// measured on a 15-core machine), so it gets one.
extern "C" void omp_set_num_threads(int count);

namespace {

struct AttrDeleter {
  void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct ImageDeleter {
  void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct ResultDeleter {
  void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// The quantiser's speed setting (1 slowest and best, 10 fastest); 3 leaves less error than
// a 16-colour convert of ImageMagick's and still takes less time.
constexpr int QuantiserSpeed = 3;

std::vector<std::uint8_t> Rgba(const RgbImage& image) {
  const std::size_t pixels = image.rgb.size() / 3;
  std::vector<std::uint8_t> rgba(pixels * 4);
  for (std::size_t i = 0; i < pixels; ++i) {
    rgba[4 * i] = image.rgb[3 * i];
    rgba[4 * i + 1] = image.rgb[3 * i + 1];
    rgba[4 * i + 2] = image.rgb[3 * i + 2];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

std::uint32_t RgbOf(const liq_color& colour) {
  return std::uint32_t{colour.r} << 16 | std::uint32_t{colour.g} << 8 | colour.b;
}

// The image's colours, gathered into bins of 5 bits a channel: each bin's mean and weight.
struct Bin {
  std::uint32_t rgb;
  double weight;
};
std::vector<Bin> Histogram(const RgbImage& image) {
  struct Sum {
    std::uint64_t r = 0, g = 0, b = 0, count = 0;
  };
  std::vector<Sum> sums(1 << 15);
  for (std::size_t i = 0; i + 2 < image.rgb.size(); i += 3) {
    const std::uint8_t r = image.rgb[i], g = image.rgb[i + 1], b = image.rgb[i + 2];
    Sum& sum = sums[(r >> 3) << 10 | (g >> 3) << 5 | b >> 3];
    sum.r += r;
    sum.g += g;
    sum.b += b;
    ++sum.count;
  }
  std::vector<Bin> bins;
  for (const Sum& sum : sums) {
    if (sum.count == 0) continue;
    auto mean = [&sum](std::uint64_t total) {
      return static_cast<std::uint32_t>((total + sum.count / 2) / sum.count);
    };
    bins.push_back(
        {mean(sum.r) << 16 | mean(sum.g) << 8 | mean(sum.b), static_cast<double>(sum.count)});
  }
  return bins;
}

// The 16 (or, for an image of fewer colours, fewer) EGA colours of least total squared error
// over the bins: chosen one by one, each the best addition, then improved by swapping one
// chosen colour for one not chosen while any swap lowers the error.
std::vector<std::uint8_t> ChooseEgaColours(const std::vector<Bin>& bins) {
  const std::size_t n = bins.size();
  std::vector<double> cost(n * 64);
  for (std::size_t b = 0; b < n; ++b) {
    for (int v = 0; v < 64; ++v) {
      cost[b * 64 + v] = bins[b].weight * SquaredRgbDistance(bins[b].rgb, EgaColourRgb(v));
    }
  }
  std::vector<std::uint8_t> chosen;
  std::array<bool, 64> taken{};
  // Before the first choice, each bin counts as further than any colour can be.
  std::vector<double> nearest(n);
  for (std::size_t b = 0; b < n; ++b) nearest[b] = bins[b].weight * (3 * 255 * 255 + 1);
  while (chosen.size() < 16) {
    double bestGain = 0;
    int bestValue = -1;
    for (int v = 0; v < 64; ++v) {
      if (taken[v]) continue;
      double gain = 0;
      for (std::size_t b = 0; b < n; ++b) gain += std::max(0.0, nearest[b] - cost[b * 64 + v]);
      if (gain > bestGain) {
        bestGain = gain;
        bestValue = v;
      }
    }
    // None left that any bin is nearer to: each bin has its nearest of all 64 already.
    if (bestValue < 0) break;
    chosen.push_back(static_cast<std::uint8_t>(bestValue));
    taken[bestValue] = true;
    for (std::size_t b = 0; b < n; ++b) nearest[b] = std::min(nearest[b], cost[b * 64 + bestValue]);
  }

  // For each bin, its nearest chosen colour's slot and cost and the second nearest's cost: a
  // swap in a slot costs each bin its nearest, or its second when the slot was its nearest.
  std::vector<std::size_t> nearestSlot(n);
  std::vector<double> second(n);
  auto rank = [&] {
    double sum = 0;
    for (std::size_t b = 0; b < n; ++b) {
      double first = std::numeric_limits<double>::max();
      second[b] = first;
      for (std::size_t slot = 0; slot < chosen.size(); ++slot) {
        const double c = cost[b * 64 + chosen[slot]];
        if (c < first) {
          second[b] = first;
          first = c;
          nearestSlot[b] = slot;
        } else if (c < second[b]) {
          second[b] = c;
        }
      }
      nearest[b] = first;
      sum += first;
    }
    return sum;
  };
  double current = rank();
  for (int pass = 0, improved = chosen.size() == 16; improved && pass < 64; ++pass) {
    improved = 0;
    double bestError = current;
    std::size_t bestSlot = 0;
    int bestValue = -1;
    for (std::size_t slot = 0; slot < chosen.size(); ++slot) {
      for (int v = 0; v < 64; ++v) {
        if (taken[v]) continue;
        double error = 0;
        for (std::size_t b = 0; b < n; ++b) {
          error += std::min(cost[b * 64 + v], nearestSlot[b] == slot ? second[b] : nearest[b]);
        }
        if (error < bestError) {
          bestError = error;
          bestSlot = slot;
          bestValue = v;
        }
      }
    }
    if (bestValue >= 0 && bestError < current * (1 - 1e-9)) {
      taken[chosen[bestSlot]] = false;
      chosen[bestSlot] = static_cast<std::uint8_t>(bestValue);
      taken[bestValue] = true;
      current = rank();
      improved = 1;
    }
  }
  return chosen;
}

}  // namespace

QuantisedImage Quantise(const RgbImage& image, Screen screen, bool dither) {
  omp_set_num_threads(1);
  std::unique_ptr<liq_attr, AttrDeleter> attr(liq_attr_create());
  if (!attr) throw Failure("out of memory for the quantiser");
  liq_set_max_colors(attr.get(), 16);
  liq_set_speed(attr.get(), QuantiserSpeed);
  // The DAC keeps 6 bits a channel: the quantiser chooses among those colours only.
  liq_set_min_posterization(attr.get(), 2);
  std::vector<std::uint8_t> rgba = Rgba(image);
  std::unique_ptr<liq_image, ImageDeleter> liqImage(
      liq_image_create_rgba(attr.get(), rgba.data(), image.width, image.height, 0));
  if (!liqImage) throw Failure("the quantiser cannot take the image");

  QuantisedImage result;
  result.palette.screen = screen;
  std::vector<std::uint8_t> ega;
  if (screen == Screen::Ega) {
    ega = ChooseEgaColours(Histogram(image));
    for (std::uint8_t value : ega) {
      const std::uint32_t rgb = EgaColourRgb(value);
      liq_image_add_fixed_color(liqImage.get(), liq_color{static_cast<unsigned char>(rgb >> 16),
                                                          static_cast<unsigned char>(rgb >> 8),
                                                          static_cast<unsigned char>(rgb), 255});
    }
    liq_set_max_colors(attr.get(), static_cast<int>(ega.size()));
  }
  liq_result* quantised = nullptr;
  if (liq_image_quantize(liqImage.get(), attr.get(), &quantised) != LIQ_OK) {
    throw Failure("the quantiser found no palette");
  }
  std::unique_ptr<liq_result, ResultDeleter> owned(quantised);
  liq_set_dithering_level(quantised, dither ? 1.0f : 0.0f);
  result.indices.resize(static_cast<std::size_t>(image.width) * image.height);
  if (liq_write_remapped_image(quantised, liqImage.get(), result.indices.data(),
                               result.indices.size()) != LIQ_OK) {
    throw Failure("the quantiser could not map the image");
  }
  // The palette is final only after the mapping, which refines it.
  const liq_palette* palette = liq_get_palette(quantised);
  result.used = static_cast<int>(std::min(palette->count, 16u));
  for (int i = 0; i < result.used; ++i) {
    const std::uint32_t rgb = RgbOf(palette->entries[i]);
    if (screen == Screen::Ega) {
      result.palette.ega[i] = NearestEgaColour(rgb);
    } else {
      result.palette.dac[i] = {Nearest6Bit(palette->entries[i].r),
                               Nearest6Bit(palette->entries[i].g),
                               Nearest6Bit(palette->entries[i].b)};
    }
  }
  return result;
}
