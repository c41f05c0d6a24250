/*
 * Turns a picture into a PNG held in memory, in three passes. The first maps each pixel to an
 * index into a palette built as colours are met, giving up once the palette would overflow. The
 * second packs those indices into filtered rows, whose depth depends on the finished palette, and
 * the third deflates them and wraps the result in chunks. An empty result means too many colours
 * or a failed compression.
 */
#include "platform/host/terminal/terminal_png.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// Most significant byte first, the order PNG uses for its integers: 0x00000102 goes out as 0, 0,
// 1, 2.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

// A chunk: its length, type and data, and the CRC of type and data.
void PutChunk(std::vector<std::uint8_t>& out, std::string_view type,
              const std::vector<std::uint8_t>& data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  // Marks where the CRC starts, since it must leave out the length just written.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutWord(out, static_cast<std::uint32_t>(crc));
}

}  // namespace

std::vector<std::uint8_t> IndexedPng(const std::uint32_t* pixels, int width, int height,
                                     std::size_t pitch) {
  // The colours, in the order first met; the last one met looked up first.
  std::vector<std::uint32_t> colours;
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  // No masked colour can equal this value, so the first pixel is sure to be looked up.
  std::uint32_t last = ~0u;
  std::uint8_t lastIndex = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = row[x] & 0xFFFFFFu;
      if (colour != last) {
        auto found = std::find(colours.begin(), colours.end(), colour);
        if (found == colours.end()) {
          // A 257th colour would not fit a one-byte index.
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
  const int depth = colours.size() <= 16 ? 4 : 8;
  // Each row after its filter byte (0: none), pixels packed from the high bits.
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * depth + 7) / 8;
  // The zeros serve as filter bytes and as the blank half-bytes that the 4-bit packing ORs into.
  std::vector<std::uint8_t> rows((rowBytes + 1) * height, 0);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* out = rows.data() + static_cast<std::size_t>(y) * (rowBytes + 1) + 1;
    const std::uint8_t* in = indices.data() + static_cast<std::size_t>(y) * width;
    if (depth == 8) {
      std::copy(in, in + width, out);
    } else {
      for (int x = 0; x < width; ++x) {
        // Even x takes the high half: indices 3 and 10 side by side make 0x3A.
        out[x / 2] = static_cast<std::uint8_t>(out[x / 2] | in[x] << (x % 2 == 0 ? 4 : 0));
      }
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  // Cut from the worst-case bound to the bytes written, because PutChunk takes the chunk length
  // from the vector's size.
  packed.resize(packedSize);
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<std::uint8_t> header;
  PutWord(header, static_cast<std::uint32_t>(width));
  PutWord(header, static_cast<std::uint32_t>(height));
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), 3, 0, 0, 0});
  PutChunk(png, "IHDR", header);
  std::vector<std::uint8_t> palette;
  // Must keep the order of first meeting, which the indices refer to.
  for (const std::uint32_t colour : colours) {
    for (const int shift : {16, 8, 0})
      palette.push_back(static_cast<std::uint8_t>(colour >> shift));
  }
  PutChunk(png, "PLTE", palette);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  return png;
}
