// The PC console fonts, code page 437 order, embedded at build time. Row bytes top to bottom,
// leftmost pixel in bit 7.
#pragma once

#include <cstdint>

extern const std::uint8_t ConsoleFont8x14[256][14];
extern const std::uint8_t ConsoleFont8x16[256][16];
