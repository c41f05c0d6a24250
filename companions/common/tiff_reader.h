// TIFF files read with libtiff: the first image of the file, a strip or a tile at a time
// through its RGBA interface (every photometric kind it knows: grey, palette, RGB, YCbCr, CMYK,
// CIE L*a*b*), the orientation tag and an ICC profile applied, alpha laid over the background.
#pragma once

#include <memory>
#include <string>

#include "companions/common/source_image.h"

class SourceInput;

// Reads the first directory; throws Failure ("NAME: unreadable TIFF: ...").
std::unique_ptr<SourceImage> OpenTiff(SourceInput input, const std::string& name);
