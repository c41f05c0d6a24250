// PNG files of indexed pixels made in memory with zlib alone, and the pieces of the container:
// pure code over bytes that the terminal display (a loaded module, kept small), the companions
// and the test fixtures share, so that the packing and the chunk framing have one home.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The eight bytes that open every PNG file.
inline constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P',  'N',  'G',
                                                             '\r', '\n', 0x1A, '\n'};

// Appends a chunk: the length of `data`, the four letters of `type`, `data`, and the CRC of
// type and data.
void AppendPngChunk(std::vector<std::uint8_t>& out, std::string_view type,
                    std::span<const std::uint8_t> data);

// The bytes of one row of `width` pixels at `depth` bits a pixel (4 or 8).
std::size_t PackedRowBytes(int width, int depth);
// One row of indices into `PackedRowBytes(width, depth)` bytes at `out`, the first pixel in the
// high bits; at 4 bits only the low four bits of an index count, and a last half byte is 0.
void PackIndexRow(const std::uint8_t* indices, int width, int depth, std::uint8_t* out);

// `width` x `height` indices, row after row, as a PNG of colour type 3 at `depth` bits a pixel
// (4 or 8) with `palette` (0x00RRGGBB, 1 to 256 entries) as its PLTE: no filter, one IDAT at
// zlib's default level. Empty when the arguments do not make a PNG or zlib fails.
std::vector<std::uint8_t> IndexedPngBytes(int width, int height, int depth,
                                          std::span<const std::uint32_t> palette,
                                          std::span<const std::uint8_t> indices);
