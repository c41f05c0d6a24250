// A file the viewer passes over that is an image in a format the converter reads (told by its
// first bytes, never by its name): the words that say what it is and which command makes a
// picture of it, for a hint on standard error and for the check's reason.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "platform/system.h"

struct PhotoNote {
  std::string_view format;  // "JPEG", as the converter names it
  std::string command;      // tarvenox-convert rocket.jpg ROCKET.IMG --fit
};

// The note for the current match of a search and its first bytes, or none when they are no
// image the converter reads.
std::optional<PhotoNote> PhotoOf(const SearchRecord& match, std::span<const std::uint8_t> first);

// "a JPEG image: tarvenox-convert rocket.jpg ROCKET.IMG --fit makes a picture of it"
std::string PhotoReason(const PhotoNote& photo);

// Tells the viewer to report the first such file of the run in one line on `hints` (once a
// run: a folder of photos gets one line, not one a file). Set after ResetViewerGlobals.
void HintAtFirstPhoto(std::ostream& hints);
