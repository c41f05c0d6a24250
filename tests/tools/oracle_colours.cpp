// The colours the 16 indices must show for a palette file, worked out by the tests' oracle
// apart from the viewer: the end-to-end harness checks the reference screens against them.
//
//   oracle_colours [--ega] [palette-file]
//
// Prints 16 lines "R G B" (8 bits each), index 0 first.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "tests/support/oracles.h"

int main(int argc, char** argv) {
  bool ega = false;
  std::optional<std::vector<std::uint8_t>> palette;
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--ega") {
      ega = true;
      continue;
    }
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "oracle_colours: cannot read %s\n", argv[i]);
      return 2;
    }
    palette.emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::optional<std::span<const std::uint8_t>> file;
  if (palette) file = std::span<const std::uint8_t>(*palette);
  for (std::uint32_t colour : oracle::ColoursAfterPalette(file, ega)) {
    std::printf("%u %u %u\n", colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF);
  }
  return 0;
}
