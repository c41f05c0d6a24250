// The sizes a picture may have, and the largest one a bigger source fits into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

struct PictureSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const PictureSize&) const = default;
};

// Why a picture of this size cannot be made ("800x600 needs 240006 bytes, at most 65521");
// nothing when it can.
std::optional<std::string> SizeRefusal(PictureSize size);

// The largest size within the limits that shows a source of `source` square pixels with its
// aspect kept, never larger than the source. On the EGA screen, whose 350 rows fill the
// height that 480 fill on the VGA's, the rows are fewer by 350 / 480 and at most 350.
PictureSize FittedSize(PictureSize source, bool ega);

// A size asked for on the command line: the largest within width x height, or with height 0
// the given width and the rows the aspect gives.
struct AskedSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const AskedSize&) const = default;
};

// The size that shows a source of `source` square pixels at the size asked, its aspect kept
// and the EGA screen's tall pixels allowed for as in FittedSize; larger or smaller than the
// source, and not checked against the limits (see SizeRefusal).
PictureSize SizeAsked(PictureSize source, AskedSize asked, bool ega);
