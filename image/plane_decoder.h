// One image row of four plane rows to `width` colour indices, one byte per pixel.
//
// Every decoder reads the 4 * ((width + 7) / 8) bytes of the row and nothing after them, and
// writes exactly `width` bytes of `out`: spare bits never reach the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using PlaneRowDecoder = void (*)(const std::uint8_t* planes, std::uint32_t width,
                                 std::uint8_t* out);
// `count` image rows one after another in `rows`, to output rows `stride` bytes apart.
using PlaneRowsDecoder = void (*)(const std::uint8_t* rows, std::uint32_t width, int count,
                                  std::uint8_t* out, std::size_t stride);

// The portable decoder: a table that spreads one plane byte over 8 pixels.
void DecodePlaneRowPortable(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out);
void DecodePlaneRowsPortable(const std::uint8_t* rows, std::uint32_t width, int count,
                             std::uint8_t* out, std::size_t stride);

#if defined(__x86_64__) || defined(__i386__)
#define TARVENOX_HAS_AVX2_DECODER 1
// 32 pixels a step with 256-bit vectors; only for a processor that has AVX2.
void DecodePlaneRowAvx2(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out);
void DecodePlaneRowsAvx2(const std::uint8_t* rows, std::uint32_t width, int count,
                         std::uint8_t* out, std::size_t stride);
#endif

struct NamedPlaneRowDecoder {
  std::string_view name;
  PlaneRowDecoder decode;
  PlaneRowsDecoder decodeRows;
};
// Every decoder this processor can run, the portable one first; tests run each of them.
std::span<const NamedPlaneRowDecoder> AvailablePlaneRowDecoders();
// The fastest of them, chosen once on first use.
const NamedPlaneRowDecoder& ChosenPlaneRowDecoder();
