// JPEG files read with libjpeg-turbo a row at a time, decoded at a reduced size through its
// DCT scaling when the caller will scale down anyway; EXIF orientation applied, an embedded ICC
// profile converted to sRGB, CMYK made RGB.
#pragma once

#include <memory>
#include <string>

#include "companions/common/source_image.h"

class SourceInput;

// Reads the header; throws Failure ("NAME: unreadable JPEG: ...").
std::unique_ptr<SourceImage> OpenJpeg(SourceInput input, const std::string& name);
