// PNG files made in memory with libpng, for writing out whole.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

// An indexed PNG (colour type 3, 4 bits a pixel) of 16 colours, 0x00RRGGBB, from one index a
// pixel row after row; only the low four bits of an index count.
std::vector<std::uint8_t> IndexedPng(int width, int height, std::span<const std::uint8_t> indices,
                                     const std::array<std::uint32_t, 16>& colours);
// An RGB PNG (colour type 2, 8 bits a channel) from three bytes a pixel.
std::vector<std::uint8_t> RgbPng(int width, int height, std::span<const std::uint8_t> rgb);
