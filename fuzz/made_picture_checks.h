// What every image-to-picture fuzz target asks of a conversion that passed: a picture the viewer
// shows and a palette file of the form asked for, of the size the options and the source give.
#pragma once

#include <algorithm>
#include <span>

#include "companions/common/shown_picture.h"
#include "companions/convert/image_to_picture.h"
#include "fuzz/fuzz_support.h"

// The options of a run from its first byte: bit 0 --ega, bit 1 --dither, bit 2 --fit.
inline ToPictureOptions FuzzedOptions(std::uint8_t flags) {
  ToPictureOptions options;
  options.ega = flags & 1;
  options.dither = flags & 2;
  options.fit = flags & 4;
  return options;
}

// Sources to scale down are held to what a fuzzer can decode many times a second.
inline constexpr SourceLimits FuzzSourceLimits{4096, std::uint64_t{1} << 21};

inline void CheckMadePicture(const MadePicture& made, const SourceHeader& header,
                             const ToPictureOptions& options) {
  FUZZ_CHECK(made.picture.size() >= BitImageHeaderBytes);
  const std::span<const std::uint8_t, BitImageHeaderBytes> pictureHeader(made.picture.data(),
                                                                         BitImageHeaderBytes);
  FUZZ_CHECK(!PictureRefusal(made.picture.size(), pictureHeader));
  FUZZ_CHECK(oracle::IsShowablePicture(made.picture));
  FUZZ_CHECK(made.palette.size() == (options.ega ? 17u : 48u));
  FUZZ_CHECK(made.size.width <= header.width && made.size.height <= header.height);
  if (!options.fit) FUZZ_CHECK(made.size == (PictureSize{header.width, header.height}));
  if (made.keptIndices) FUZZ_CHECK(header.indexed);
  if (options.ega) {
    FUZZ_CHECK(made.palette[0] == 16);
    FUZZ_CHECK(std::all_of(made.palette.begin() + 1, made.palette.end(),
                           [](std::uint8_t v) { return v < 64; }));
  } else {
    FUZZ_CHECK(std::all_of(made.palette.begin(), made.palette.end(),
                           [](std::uint8_t v) { return v < 64; }));
  }
}
