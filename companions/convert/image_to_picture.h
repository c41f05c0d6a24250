// Image to picture: an image in any format the converter reads becomes a picture the viewer
// shows and the palette file that gives it its colours.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "companions/common/source_image.h"
#include "companions/convert/fit.h"
#include "companions/convert/output_names.h"

struct ToPictureOptions {
  bool ega = false;               // the 17-byte EGA palette of 16 of the 64 EGA colours
  bool dither = false;            // Floyd-Steinberg error diffusion
  bool fit = false;               // scale a source too big for a picture down until it fits
  std::optional<AskedSize> size;  // scale to this size (see SizeAsked), up or down
  bool force = false;             // replace an existing output, or another picture's palette
  // What see-through pixels are laid over, 0x00RRGGBB: mid grey, which a dark outline and a
  // light one both stand out from (black swallows the one, white the other).
  std::uint32_t background = 0x808080;
};

// What a source to be scaled down may claim: past these it is refused unread.
struct SourceLimits {
  std::uint32_t maxSide = 65535;
  std::uint64_t maxPixels = std::uint64_t{1} << 28;
};

struct MadePicture {
  std::vector<std::uint8_t> picture;  // the bit-image file
  std::vector<std::uint8_t> palette;  // its palette file
  PictureSize size;
  bool keptIndices = false;  // an indexed PNG whose indices became the picture's
};

// Throws Failure, naming the source as the reader does.
MadePicture PictureFromSource(SourceImage& source, const ToPictureOptions& options,
                              SourceLimits limits = {});

// Reads `input`, writes the picture to `output` and its palette beside it under the name the
// viewer pairs with it (see PlanOutputs), the two whole or not at all, and the palette into
// place first: a viewer that finds the new picture finds its new palette beside it. Returns notes
// for the user (the alias the viewer shows a long name as). Throws Failure.
std::vector<std::string> ConvertImageToPicture(const std::string& input, const std::string& output,
                                               const ToPictureOptions& options);
// The same with the output's path chosen by `choose` only once the directory is locked for
// the two files to go into place, against what it holds then (a --dos-names batch's 8.3 name).
std::vector<std::string> ConvertImageToChosenPicture(const std::string& input,
                                                     const std::string& directory,
                                                     const std::function<ChosenOutput()>& choose,
                                                     const ToPictureOptions& options);
// The same from an image already open (standard input's bytes).
std::vector<std::string> ConvertImageToPicture(SourceImage& source, const std::string& output,
                                               const ToPictureOptions& options);
