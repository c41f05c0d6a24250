/*
 * Turns colour indices into pixels, using only the low four bits of each, so an index of 17 takes
 * colour 1.
 */
#include "platform/frame_colours.h"

void ExpandToColours(const std::uint8_t* indices, std::size_t count, const std::uint32_t* colours,
                     std::uint32_t* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = colours[indices[i] & 15];
}
