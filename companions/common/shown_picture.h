// The pictures the viewer shows, checked by the viewer's own rule (image/picture_rule.h) before
// more than the header is read, with its reason in its words after "not a picture: ".
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/bit_image.h"

// Why the viewer passes over a file of `length` bytes whatever it holds (too short for a
// header); nothing when the length alone does not rule it out.
std::optional<std::string> LengthRefusal(std::uint64_t length);
// Why the viewer passes over a file of `length` bytes that begins with `header`; nothing when
// it shows it.
std::optional<std::string> PictureRefusal(
    std::uint64_t length, std::span<const std::uint8_t, BitImageHeaderBytes> header);

// Whether the viewer shows the file at `path` as a picture, judged by its length and header
// alone; false for one that cannot be read.
bool IsShownPicture(const std::string& path);

// A picture's colour indices, one byte a pixel, row after row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
};

// Reads a picture the viewer shows: the length from a stat, then the 4-byte header, and the
// rest only when both pass, so a file that is no picture costs a stat and 4 bytes. Throws
// Failure with the reason.
Picture ReadPicture(const std::string& path);
// The same from a whole file's bytes (standard input), failures beginning with `name`.
Picture PictureFromBytes(std::span<const std::uint8_t> bytes, const std::string& name);
