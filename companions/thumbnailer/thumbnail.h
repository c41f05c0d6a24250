// A thumbnail of a picture for a file manager: the picture in the colours its own palette
// file gives it, scaled down by area averaging to fit a square of the size asked for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The largest thumbnail side asked for that is made.
constexpr int MaxThumbnailSize = 1024;

// An RGB PNG no wider or taller than `size` (and never larger than the picture). A 48-byte
// palette shows the picture in the VGA mode; a 17-byte one in the EGA mode, with the rows
// stretched as its 4:3 screen shows them; with none, the 16 standard colours. Throws
// Failure at once for a file that is no picture, having read a stat and 4 bytes of it.
std::vector<std::uint8_t> MakeThumbnail(const std::string& picture, int size);
