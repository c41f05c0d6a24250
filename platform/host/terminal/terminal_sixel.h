// A picture of few colours as a sixel image, each colour one colour register exactly. (The
// library's own sixel encoder builds its palette from a sample of the pixels, which loses a
// colour as rare as the panel's text and shifts the others by a few steps.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `width` x `height` pixels of 0xAARRGGBB words, `pitch` words a row, drawn at the cursor, with
// at most `registers` colour registers (1 to 1024): each colour exactly where they suffice;
// otherwise the most used colours get the registers and every other pixel the nearest of them.
// Every pixel is painted.
std::string SixelImage(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                       int registers);
