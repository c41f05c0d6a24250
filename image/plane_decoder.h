// One image row of four plane rows to `width` colour indices.
#pragma once

#include <cstdint>

// Chosen once at start: the fastest decoder this processor runs.
void DecodePlaneRow(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out);

// The portable decoder: a table that spreads one plane byte over 8 pixels.
void DecodePlaneRowPortable(const std::uint8_t* planes, std::uint32_t width, std::uint8_t* out);
