#include "companions/convert/fit.h"

#include <algorithm>
#include <cmath>

#include "companions/common/shown_picture.h"
#include "platform/adapter/adapter.h"

namespace {

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

bool Fits(PictureSize size, std::uint32_t maxHeight) {
  return size.width >= 1 && size.height >= 1 && size.width <= MaxShownWidth &&
         size.height <= maxHeight &&
         ImageBytes(size.width - 1, size.height - 1) <= MaxShownPictureBytes;
}

}  // namespace

std::optional<std::string> SizeRefusal(PictureSize size) {
  const std::uint64_t needed = ImageBytes(size.width - 1, size.height - 1);
  if (needed > MaxShownPictureBytes) {
    return SizeText(size) + " needs " + std::to_string(needed) + " bytes, at most " +
           std::to_string(MaxShownPictureBytes);
  }
  if (size.width > MaxShownWidth) {
    return SizeText(size) + " is wider than " + std::to_string(MaxShownWidth);
  }
  if (size.height > MaxShownHeight) {
    return SizeText(size) + " is taller than " + std::to_string(MaxShownHeight);
  }
  return std::nullopt;
}

PictureSize FittedSize(PictureSize source, bool ega) {
  const double rowScale = ega ? double{EgaScreenHeightPx} / VgaScreenHeightPx : 1.0;
  const std::uint32_t maxHeight = ega ? EgaScreenHeightPx : MaxShownHeight;
  // The rows the source has at its own width, on this screen.
  const double height = source.height * rowScale;
  const double width = source.width;
  auto clamp = [](double value, std::uint32_t most) {
    return static_cast<std::uint32_t>(std::clamp(std::lround(value), 1L, static_cast<long>(most)));
  };
  // Step the longer side down from its largest value, the other following it; the bytes grow
  // with both, so the first size that fits is the largest.
  if (width >= height) {
    for (std::uint32_t w = std::min(source.width, MaxShownWidth); w >= 1; --w) {
      const PictureSize size{w, clamp(w * height / width, source.height)};
      if (Fits(size, maxHeight)) return size;
    }
  } else {
    const std::uint32_t most = clamp(height, maxHeight);
    for (std::uint32_t h = most; h >= 1; --h) {
      const PictureSize size{clamp(h * width / height, source.width), h};
      if (Fits(size, maxHeight)) return size;
    }
  }
  return {1, 1};
}
