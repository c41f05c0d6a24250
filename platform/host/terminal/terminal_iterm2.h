// A picture as one of iTerm2's inline images: an indexed PNG of our own writing over the cells
// it is shown in (the library's drawing sends an uncompressed TIFF of megabytes a page).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// `width` x `height` pixels of 0xAARRGGBB words (`pitch` words a row) shown over `columns` x
// `rows` cells at the cursor; empty where the pixels have more colours than IndexedPng takes.
std::string ITerm2Image(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                        int columns, int rows);
