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
