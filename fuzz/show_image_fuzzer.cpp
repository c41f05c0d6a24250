// The whole program on one picture file and its palette file. The input is
//   byte 0      bit 0: the /e switch (the EGA mode)
//   byte 1      the length of the palette file; 255: there is none
//   then        the palette file's bytes, then the picture file's bytes.
#include <algorithm>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const bool ega = data[0] & 1;
  const bool hasPalette = data[1] != 255;
  const std::size_t paletteBytes = hasPalette ? std::min<std::size_t>(data[1], size - 2) : 0;
  const std::span<const std::uint8_t> rest(data + 2, size - 2);
  std::optional<std::span<const std::uint8_t>> palette;
  if (hasPalette) palette = rest.first(paletteBytes);
  CheckShowImage(rest.subspan(paletteBytes), palette, ega);
  return 0;
}
