// GIF files read with giflib: the first frame only, a row at a time, its indices kept (an
// indexed source), the transparent index see-through. Nothing after the first frame is read.
#pragma once

#include <memory>
#include <string>

#include "companions/common/source_image.h"

class SourceInput;

// Reads as far as the first frame's pixels; throws Failure ("NAME: unreadable GIF: ...").
std::unique_ptr<SourceImage> OpenGif(SourceInput input, const std::string& name);
