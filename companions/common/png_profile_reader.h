// A PNG with an embedded ICC profile or an EXIF block, read as the other formats are: its
// colours made sRGB through the profile (an indexed file's palette entries, so that its indices
// are kept) and its rows turned upright by the EXIF orientation. One of the image readers, so
// that Little CMS is loaded for such a PNG only.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "companions/common/source_image.h"

// The file open at `descriptor` (owned from now on), or `bytes` when it is -1. Throws Failure
// naming `name`.
std::unique_ptr<SourceImage> OpenPngWithProfile(int descriptor, std::span<const std::uint8_t> bytes,
                                                const std::string& name);
