// The image formats the converter reads, told by a file's first bytes alone, never by its name:
// one row a format, in the order messages list them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The first bytes every test of the table needs, at most.
inline constexpr std::size_t FormatSniffBytes = 16;

struct FormatSniff {
  std::string_view name;  // as messages say it: "PNG", "JPEG", ...
  bool (*begins)(std::span<const std::uint8_t> start);
};

// Every row, in order.
std::span<const FormatSniff> SniffedFormats();

// The row whose test these first bytes of a file pass (FormatSniffBytes are enough, fewer
// are read as a file that short), or nullptr when no row's does.
const FormatSniff* SniffFormat(std::span<const std::uint8_t> start);

// The row named `name`, or nullptr.
const FormatSniff* SniffedFormatNamed(std::string_view name);

// Whether a header of this many bytes is one of those BMP files have (OS/2's 12, then the
// Windows versions').
constexpr bool IsBmpHeaderSize(std::uint32_t bytes) {
  return bytes == 12 || bytes == 40 || bytes == 52 || bytes == 56 || bytes == 64 || bytes == 108 ||
         bytes == 124;
}
