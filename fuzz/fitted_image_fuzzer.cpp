// Pictures that fit the length rule, so that nearly every input reaches the decoder. The input:
//   byte 0      bit 0: the EGA mode; bit 1: one byte too many; bit 2: one byte too few
//   bytes 1-4   the width and height words, brought into the accepted ranges
//   then        the picture's rows, repeated or cut to the length its header asks for.
#include <algorithm>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const std::uint8_t flags = data[0];
  const std::uint32_t lastColumn = (data[1] | data[2] << 8) % 640u;
  const std::uint32_t rowBytes = oracle::PictureRowBytes(lastColumn + 1);
  const std::uint32_t mostRows = std::min<std::uint32_t>(480, (65521 - 6) / rowBytes);
  const std::uint32_t lastRow = (data[3] | data[4] << 8) % mostRows;
  std::size_t length = std::size_t{rowBytes} * (lastRow + 1) + 6;
  if (flags & 2) ++length;
  if (flags & 4) --length;

  std::vector<std::uint8_t> picture(length, 0);
  picture[0] = static_cast<std::uint8_t>(lastColumn & 0xFF);
  picture[1] = static_cast<std::uint8_t>(lastColumn >> 8);
  picture[2] = static_cast<std::uint8_t>(lastRow & 0xFF);
  picture[3] = static_cast<std::uint8_t>(lastRow >> 8);
  const std::span<const std::uint8_t> body(data + 5, size - 5);
  for (std::size_t i = 4; i < length && !body.empty(); ++i)
    picture[i] = body[(i - 4) % body.size()];
  CheckShowImage(picture, std::nullopt, flags & 1);
  return 0;
}
