/*
 * Builds an indexed PNG in memory. IndexedPngBytes checks its arguments, packs each row behind a
 * filter byte, compresses the rows with zlib, then has AppendPngChunk frame header, palette,
 * pixels and end marker in the order PNG requires. The functions share no state beyond the buffers
 * passed to them.
 */
#include "image/png_bytes.h"

#include <zlib.h>

#include <algorithm>

namespace {

// High byte first, as PNG stores its integers.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (const int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

}  // namespace

void AppendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data) {
  PutWord(out, static_cast<std::uint32_t>(data.size()));
  // An offset, not a pointer, since the inserts may move the buffer. The CRC starts here because
  // it leaves out the length.
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  const uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
  PutWord(out, static_cast<std::uint32_t>(crc));
}

std::size_t PackedRowBytes(int width, int depth) {
  // Rounded up to whole bytes: 5 pixels at 4 bits are 20 bits, so 3 bytes.
  return (static_cast<std::size_t>(width) * static_cast<std::size_t>(depth) + 7) / 8;
}

void PackIndexRow(const std::uint8_t* indices, int width, int depth, std::uint8_t* out) {
  if (depth == 8) {
    std::copy(indices, indices + width, out);
    return;
  }
  for (int x = 0; x < width; x += 2) {
    const int high = indices[x] & 15;
    const int low = x + 1 < width ? indices[x + 1] & 15 : 0;
    out[x / 2] = static_cast<std::uint8_t>(high << 4 | low);
  }
}

std::vector<std::uint8_t> IndexedPngBytes(int width, int height, int depth,
                                          std::span<const std::uint32_t> palette,
                                          std::span<const std::uint8_t> indices) {
  // Width is known to be positive before it divides, and dividing avoids a product that could
  // overflow. Depth 4 allows at most 16 palette entries.
  if (width <= 0 || height <= 0 || (depth != 4 && depth != 8) || palette.empty() ||
      palette.size() > (std::size_t{1} << depth) ||
      indices.size() / static_cast<std::size_t>(width) < static_cast<std::size_t>(height)) {
    return {};
  }
  // Each row after its filter byte (0: none).
  const std::size_t rowBytes = PackedRowBytes(width, depth);
  // The zero fill supplies the filter bytes; PackIndexRow writes only after them.
  std::vector<std::uint8_t> rows((rowBytes + 1) * static_cast<std::size_t>(height), 0);
  for (int y = 0; y < height; ++y) {
    PackIndexRow(indices.data() + static_cast<std::size_t>(y) * width, width, depth,
                 rows.data() + static_cast<std::size_t>(y) * (rowBytes + 1) + 1);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  // packedSize goes in as the room available and comes back as the bytes written, hence the resize
  // afterwards.
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);
  std::vector<std::uint8_t> png(PngSignature.begin(), PngSignature.end());
  std::vector<std::uint8_t> header;
  PutWord(header, static_cast<std::uint32_t>(width));
  PutWord(header, static_cast<std::uint32_t>(height));
  // After the depth come colour type 3 (palette), deflate, the standard filter method and no
  // interlacing.
  header.insert(header.end(), {static_cast<std::uint8_t>(depth), 3, 0, 0, 0});
  AppendPngChunk(png, "IHDR", header);
  std::vector<std::uint8_t> colours;
  for (const std::uint32_t colour : palette) {
    for (const int shift : {16, 8, 0})
      colours.push_back(static_cast<std::uint8_t>(colour >> shift));
  }
  AppendPngChunk(png, "PLTE", colours);
  AppendPngChunk(png, "IDAT", packed);
  AppendPngChunk(png, "IEND", {});
  return png;
}
