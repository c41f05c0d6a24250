// The mean squared error of a 16-colour rendering against its source, per channel on the
// 0-255 scale, after the rounding to 6 bits a channel that the VGA's DAC applies:
//
//   convert_quality <source.png> <rendering.png>...
//
// Prints one line a rendering: its name and the error. Renderings already on the DAC's grid
// (the converter's) are unchanged by the rounding; others (ImageMagick's) are rounded as a
// 48-byte palette file would hold them.
#include <cstdio>
#include <exception>
#include <vector>

#include "companions/common/png_reader.h"
#include "companions/convert/palette_choice.h"
#include "platform/adapter/colour_model.h"

namespace {

std::vector<std::uint8_t> ReadRgb(const std::string& path, std::uint32_t& width,
                                  std::uint32_t& height) {
  const auto png = PngReader::FromFile(path);
  width = png->header().width;
  height = png->header().height;
  std::vector<std::uint8_t> rgb(std::size_t{width} * height * 3);
  png->ReadRgb(
      [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
          const std::uint8_t* pixels) {
        for (std::uint32_t i = 0; i < count; ++i) {
          for (int c = 0; c < 3; ++c) {
            rgb[(std::size_t{y} * width + x0 + i * step) * 3 + c] = pixels[3 * i + c];
          }
        }
      },
      0);
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: convert_quality <source.png> <rendering.png>...\n");
    return 2;
  }
  try {
    std::uint32_t width, height;
    const std::vector<std::uint8_t> source = ReadRgb(argv[1], width, height);
    for (int i = 2; i < argc; ++i) {
      std::uint32_t w, h;
      const std::vector<std::uint8_t> rendering = ReadRgb(argv[i], w, h);
      if (w != width || h != height) {
        std::fprintf(stderr, "convert_quality: %s is not the source's size\n", argv[i]);
        return 1;
      }
      double sum = 0;
      for (std::size_t k = 0; k < source.size(); ++k) {
        const double shown = Expand6To8(Nearest6Bit(rendering[k]));
        sum += (shown - source[k]) * (shown - source[k]);
      }
      std::printf("%s %.3f\n", argv[i], sum / static_cast<double>(source.size()));
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "convert_quality: %s\n", error.what());
    return 1;
  }
  return 0;
}
