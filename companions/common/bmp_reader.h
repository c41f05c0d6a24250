// BMP files (Windows and OS/2 headers), read here a row at a time: 1, 2, 4 and 8 bits a pixel
// through a colour table (an indexed source), 16, 24 and 32 bits with or without bit fields,
// alpha where a mask gives it. Run-length compressed files are refused.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "companions/common/source_image.h"
#include "image/format_sniff.h"

class SourceInput;

// Reads the headers and the colour table; throws Failure ("NAME: unreadable BMP: ...").
std::unique_ptr<SourceImage> OpenBmp(SourceInput input, const std::string& name);
