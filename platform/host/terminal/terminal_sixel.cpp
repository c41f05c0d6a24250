#include "platform/host/terminal/terminal_sixel.h"

#include <algorithm>
#include <vector>

namespace {

// A run of one sixel character: "!count" before it once the run is long enough to gain.
void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

}  // namespace

std::string SixelImage(const std::uint32_t* pixels, int width, int height, std::size_t pitch) {
  // The registers: each colour the pixels use, in the order first met.
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> registers(static_cast<std::size_t>(width) * height, 0xFF);
  std::uint32_t last = 0;
  std::uint8_t lastRegister = 0xFF;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = pixels[static_cast<std::size_t>(y) * pitch + x] & 0xFFFFFFu;
      if (lastRegister == 0xFF || colour != last) {
        auto found = std::find(colours.begin(), colours.end(), colour);
        if (found == colours.end()) {
          if (colours.size() == 255) continue;
          colours.push_back(colour);
          found = colours.end() - 1;
        }
        last = colour;
        lastRegister = static_cast<std::uint8_t>(found - colours.begin());
      }
      registers[static_cast<std::size_t>(y) * width + x] = lastRegister;
    }
  }
  // P2 = 1: a pixel no colour sets is left as it was; the raster gives the size at 1:1.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Sixel colours are in percent: the nearest, which the terminal turns back into 8 bits.
    auto percent = [&](int shift) {
      return std::to_string((((colours[i] >> shift) & 0xFF) * 100 + 127) / 255);
    };
    out += "#" + std::to_string(i) + ";2;" + percent(16) + ";" + percent(8) + ";" + percent(0);
  }
  std::vector<std::uint8_t> used(colours.size());
  std::vector<char> line(static_cast<std::size_t>(width));
  for (int top = 0; top < height; top += 6) {
    // The next band of 6 rows (none after the last: the cursor stays on the picture).
    if (top > 0) out += '-';
    const int rows = std::min(6, height - top);
    std::fill(used.begin(), used.end(), 0);
    for (int y = top; y < top + rows; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint8_t r = registers[static_cast<std::size_t>(y) * width + x];
        if (r != 0xFF) used[r] = 1;
      }
    }
    bool first = true;
    for (std::size_t r = 0; r < colours.size(); ++r) {
      if (!used[r]) continue;
      for (int x = 0; x < width; ++x) {
        int bits = 0;
        for (int dy = 0; dy < rows; ++dy) {
          if (registers[static_cast<std::size_t>(top + dy) * width + x] == r) bits |= 1 << dy;
        }
        line[static_cast<std::size_t>(x)] = static_cast<char>('?' + bits);
      }
      // Trailing pixels of other colours need not be sent.
      int end = width;
      while (end > 0 && line[static_cast<std::size_t>(end - 1)] == '?') --end;
      if (!first) out += '$';
      first = false;
      out += '#' + std::to_string(r);
      for (int x = 0; x < end;) {
        int run = x + 1;
        while (run < end &&
               line[static_cast<std::size_t>(run)] == line[static_cast<std::size_t>(x)]) {
          ++run;
        }
        AppendRun(out, line[static_cast<std::size_t>(x)], run - x);
        x = run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}
