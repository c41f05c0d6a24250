// A picture of few colours as an indexed PNG, for a terminal that takes PNG images: the 16
// colours of a page in 4 bits a pixel are a sixth of its RGB bytes before compression, and
// compress to a third of them in a quarter of the time. Written with zlib, which the terminal
// display has already; the container is four chunks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `width` x `height` pixels of 0xAARRGGBB words (`pitch` words a row) as a PNG of colour type 3:
// 4 bits a pixel for up to 16 colours, 8 for up to 256; empty for more colours than that.
std::vector<std::uint8_t> IndexedPng(const std::uint32_t* pixels, int width, int height,
                                     std::size_t pitch);
