#include "companions/convert/fit.h"

#include <algorithm>
#include <cmath>

#include "image/picture_rule.h"
#include "platform/adapter/adapter.h"

namespace {

std::string SizeText(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

constexpr std::uint32_t MaxWidth = MaxLastColumn + 1;
constexpr std::uint32_t MaxHeight = MaxLastRow + 1;

// What the viewer would make of a picture of this size, written whole.
PictureFault FaultOf(PictureSize size) {
  if (size.width < 1 || size.height < 1 || size.width > 65536 || size.height > 65536) {
    return PictureFault::TooManyBytes;
  }
  const BitImageHeader header{static_cast<std::uint16_t>(size.width - 1),
                              static_cast<std::uint16_t>(size.height - 1)};
  return PictureFaultOf(ImageBytes(header.lastColumn, header.lastRow), header);
}

bool Fits(PictureSize size, std::uint32_t maxHeight) {
  return size.height <= maxHeight && FaultOf(size) == PictureFault::None;
}

// The EGA screen's 350 rows fill the height that 480 fill on the VGA's.
double RowScale(bool ega) {
  return ega ? double{EgaScreenHeightPx} / VgaScreenHeightPx : 1.0;
}

std::uint32_t AtLeastOne(double value, std::uint32_t most) {
  return static_cast<std::uint32_t>(std::clamp(std::lround(value), 1L, static_cast<long>(most)));
}

}  // namespace

std::optional<std::string> SizeRefusal(PictureSize size) {
  const std::uint64_t needed = ImageBytes(size.width - 1, size.height - 1);
  switch (FaultOf(size)) {
    case PictureFault::TooManyBytes:
    case PictureFault::WrongLength:
      return SizeText(size) + " needs " + std::to_string(needed) + " bytes, at most " +
             std::to_string(MaxImageBytes);
    case PictureFault::TooTall:
      return SizeText(size) + " is taller than " + std::to_string(MaxHeight);
    case PictureFault::TooWide:
      return SizeText(size) + " is wider than " + std::to_string(MaxWidth);
    case PictureFault::None:
      break;
  }
  return std::nullopt;
}

PictureSize FittedSize(PictureSize source, bool ega) {
  const double rowScale = RowScale(ega);
  const std::uint32_t maxHeight = ega ? EgaScreenHeightPx : MaxHeight;
  // The rows the source has at its own width, on this screen.
  const double height = source.height * rowScale;
  const double width = source.width;
  // Step the longer side down from its largest value, the other following it; the bytes grow
  // with both, so the first size that fits is the largest.
  if (width >= height) {
    for (std::uint32_t w = std::min(source.width, MaxWidth); w >= 1; --w) {
      const PictureSize size{w, AtLeastOne(w * height / width, source.height)};
      if (Fits(size, maxHeight)) return size;
    }
  } else {
    const std::uint32_t most = AtLeastOne(height, maxHeight);
    for (std::uint32_t h = most; h >= 1; --h) {
      const PictureSize size{AtLeastOne(h * width / height, source.width), h};
      if (Fits(size, maxHeight)) return size;
    }
  }
  return {1, 1};
}

PictureSize SizeAsked(PictureSize source, AskedSize asked, bool ega) {
  const double width = source.width;
  const double height = source.height * RowScale(ega);
  if (asked.height == 0) {
    return {asked.width, AtLeastOne(asked.width * height / width, 65536)};
  }
  const double scale = std::min(asked.width / width, asked.height / height);
  return {AtLeastOne(width * scale, asked.width), AtLeastOne(height * scale, asked.height)};
}
