#include "platform/host/terminal/terminal_iterm2.h"

#include "platform/host/terminal/terminal_base64.h"
#include "platform/host/terminal/terminal_png.h"

std::string ITerm2Image(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                        int columns, int rows) {
  const std::vector<std::uint8_t> png = IndexedPng(pixels, width, height, pitch);
  if (png.empty()) return {};
  // Cells, not pixels, for the size: the picture's pixels fill them one to one, and the
  // terminal scales nothing.
  return "\x1b]1337;File=inline=1;size=" + std::to_string(png.size()) +
         ";width=" + std::to_string(columns) + ";height=" + std::to_string(rows) +
         ";preserveAspectRatio=0:" + Base64(png.data(), png.size()) + "\a";
}
