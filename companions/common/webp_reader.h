// WebP files read with libwebp: the first frame of an animation, decoded at a reduced size
// through its scaler when the caller will scale down anyway, EXIF orientation and an ICC
// profile applied, alpha laid over the background. The file is held whole while it is read
// (the demuxer needs it), and a lossless frame is decoded whole before it is scaled: one whose
// decode would take more than the readers' bound is refused before it is decoded.
#pragma once

#include <memory>
#include <string>

#include "companions/common/source_image.h"

class SourceInput;

// Reads the file and its first frame's header; throws Failure ("NAME: unreadable WebP: ...").
std::unique_ptr<SourceImage> OpenWebp(SourceInput input, const std::string& name);
