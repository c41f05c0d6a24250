// BMP files (Windows and OS/2 headers), read here a row at a time: 1, 2, 4 and 8 bits a pixel
// through a colour table (an indexed source), 16, 24 and 32 bits with or without bit fields,
// alpha where a mask gives it. Run-length compressed files are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "companions/common/source_image.h"

class SourceInput;

// Whether a header of this many bytes is one of those BMP files have (OS/2's 12, then the
// Windows versions').
constexpr bool IsBmpHeaderSize(std::uint32_t bytes) {
  return bytes == 12 || bytes == 40 || bytes == 52 || bytes == 56 || bytes == 64 || bytes == 108 ||
         bytes == 124;
}

// Reads the headers and the colour table; throws Failure ("NAME: unreadable BMP: ...").
std::unique_ptr<SourceImage> OpenBmp(SourceInput input, const std::string& name);
