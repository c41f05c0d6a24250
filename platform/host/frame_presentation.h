// The present path: colour indices to the 32-bit pixels a window shows.
//
// Every expander writes out[i] = colours[indices[i] & 15] for `count` pixels, reads `count`
// indices and the 16 colours and nothing else, and writes exactly `count` pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

using ColourExpander = void (*)(const std::uint8_t* indices, std::size_t count,
                                const std::uint32_t* colours, std::uint32_t* out);

// The portable expander: one table lookup a pixel.
void ExpandToColoursPortable(const std::uint8_t* indices, std::size_t count,
                             const std::uint32_t* colours, std::uint32_t* out);

#if defined(__x86_64__) || defined(__i386__)
#define TARVENOX_HAS_AVX2_EXPANDER 1
// 32 pixels a step, the 16 colours looked up by byte shuffles; only for a processor that has
// AVX2.
void ExpandToColoursAvx2(const std::uint8_t* indices, std::size_t count,
                         const std::uint32_t* colours, std::uint32_t* out);
#endif

struct NamedColourExpander {
  std::string_view name;
  ColourExpander expand;
};
// Every expander this processor can run, the portable one first; tests run each of them.
std::span<const NamedColourExpander> AvailableColourExpanders();

// The fastest expander this processor runs, chosen once on first use.
void ExpandToColours(const std::uint8_t* indices, std::size_t count, const std::uint32_t* colours,
                     std::uint32_t* out);

// A whole frame, `width` indices a row, into rows `pitch` bytes apart (a locked texture).
void ExpandFrameToColours(const std::uint8_t* indices, std::size_t width, std::size_t height,
                          const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch);

// A whole frame scaled to `outWidth` x `outHeight` pixels by nearest neighbour (each output
// pixel shows the frame pixel its centre falls on), into rows `pitch` bytes apart. Each frame
// row is expanded once; output rows that show the same frame row are copies.
void ExpandFrameScaled(const std::uint8_t* indices, std::size_t width, std::size_t height,
                       const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch,
                       std::size_t outWidth, std::size_t outHeight);

// Two pixels mixed byte by byte: `share` 256ths of `a` and the rest of `b`, rounded. A share of
// 256 gives `a` exactly, and two equal pixels mix to themselves.
inline std::uint32_t MixPixels(std::uint32_t a, std::uint32_t b, std::uint32_t share) {
  const std::uint32_t rest = 256 - share;
  const std::uint32_t evenBytes =
      ((a & 0x00FF00FFu) * share + (b & 0x00FF00FFu) * rest + 0x00800080u) >> 8 & 0x00FF00FFu;
  const std::uint32_t oddBytes =
      ((a >> 8 & 0x00FF00FFu) * share + (b >> 8 & 0x00FF00FFu) * rest + 0x00800080u) & 0xFF00FF00u;
  return evenBytes | oddBytes;
}

// A whole frame scaled sharply to `outWidth` x `outHeight` pixels, into rows `pitch` bytes
// apart: an output pixel that lies inside one frame pixel shows its colour exactly, and one that
// straddles the edge of two (or the corner of four) shows their colours mixed by how much of it
// each covers. So at a scale that is not whole, 1-pixel stripes stay even instead of coming out
// one or two pixels wide by turns. Along an axis whose scale is whole, or that shrinks, this is
// ExpandFrameScaled, pixel for pixel.
void ExpandFrameSharp(const std::uint8_t* indices, std::size_t width, std::size_t height,
                      const std::uint32_t* colours, std::uint8_t* out, std::size_t pitch,
                      std::size_t outWidth, std::size_t outHeight);
