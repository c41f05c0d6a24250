/*
 * Tells an image format from a file's first bytes by running a fixed table of signature tests in
 * order. SniffFormat cuts the input to the sniffing length and returns the first row that passes;
 * SniffedFormatNamed searches the same table by name. The pointers returned refer to that static
 * table, so callers own nothing.
 */
#include "image/format_sniff.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

bool Begins(std::span<const std::uint8_t> start, std::initializer_list<std::uint8_t> magic,
            std::size_t at = 0) {
  // The length test comes first, so std::equal never reads past a short input; too few bytes
  // simply fail.
  return start.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), start.begin() + at);
}

bool IsPng(std::span<const std::uint8_t> start) {
  return Begins(start, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'});
}

bool IsJpeg(std::span<const std::uint8_t> start) {
  return Begins(start, {0xFF, 0xD8, 0xFF});
}

bool IsWebp(std::span<const std::uint8_t> start) {
  // Bytes 4 to 7 hold the RIFF length, which varies, so they are not compared.
  return Begins(start, {'R', 'I', 'F', 'F'}) && Begins(start, {'W', 'E', 'B', 'P'}, 8);
}

bool IsGif(std::span<const std::uint8_t> start) {
  return Begins(start, {'G', 'I', 'F', '8', '7', 'a'}) ||
         Begins(start, {'G', 'I', 'F', '8', '9', 'a'});
}

// "BM" alone begins many a text; the size of a header BMP files have, after it, makes it one.
bool IsBmp(std::span<const std::uint8_t> start) {
  // The header size is little-endian from byte 14, so 40 appears as 40, 0. The length test must
  // precede both indexed reads.
  return Begins(start, {'B', 'M'}) && start.size() >= 16 && start[15] == 0 &&
         IsBmpHeaderSize(start[14]);
}

// Classic and BigTIFF, either byte order.
bool IsTiff(std::span<const std::uint8_t> start) {
  return Begins(start, {'I', 'I', 42, 0}) || Begins(start, {'M', 'M', 0, 42}) ||
         Begins(start, {'I', 'I', 43, 0}) || Begins(start, {'M', 'M', 0, 43});
}

constexpr std::array Formats{
    FormatSniff{"PNG", IsPng}, FormatSniff{"JPEG", IsJpeg}, FormatSniff{"WebP", IsWebp},
    FormatSniff{"GIF", IsGif}, FormatSniff{"BMP", IsBmp},   FormatSniff{"TIFF", IsTiff},
};

}  // namespace

std::span<const FormatSniff> SniffedFormats() {
  return Formats;
}

const FormatSniff* SniffFormat(std::span<const std::uint8_t> start) {
  start = start.first(std::min(start.size(), FormatSniffBytes));
  for (const FormatSniff& format : Formats) {
    if (format.begins(start)) return &format;
  }
  return nullptr;
}

const FormatSniff* SniffedFormatNamed(std::string_view name) {
  for (const FormatSniff& format : Formats) {
    if (format.name == name) return &format;
  }
  return nullptr;
}
