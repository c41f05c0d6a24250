// The present path: colour indices to the 32-bit pixels a window shows.
#pragma once

#include <cstddef>
#include <cstdint>

// out[i] = colours[indices[i] & 15] for `count` pixels.
void ExpandToColours(const std::uint8_t* indices, std::size_t count, const std::uint32_t* colours,
                     std::uint32_t* out);
