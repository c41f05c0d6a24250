#include "platform/host/terminal/terminal_png.h"

#include <algorithm>

#include "image/png_bytes.h"

std::vector<std::uint8_t> IndexedPng(const std::uint32_t* pixels, int width, int height,
                                     std::size_t pitch) {
  // The colours, in the order first met; the last one met looked up first.
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  std::uint32_t last = ~0u;
  std::uint8_t lastIndex = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = row[x] & 0xFFFFFFu;
      if (colour != last) {
        auto found = std::find(colours.begin(), colours.end(), colour);
        if (found == colours.end()) {
          if (colours.size() == 256) return {};
          colours.push_back(colour);
          found = colours.end() - 1;
        }
        last = colour;
        lastIndex = static_cast<std::uint8_t>(found - colours.begin());
      }
      indices[static_cast<std::size_t>(y) * width + x] = lastIndex;
    }
  }
  return IndexedPngBytes(width, height, colours.size() <= 16 ? 4 : 8, colours, indices);
}
