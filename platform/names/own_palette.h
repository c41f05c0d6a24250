// A picture's own palette file: the picture's DOS base name (up to its first dot) with .PAL,
// in the picture's directory, looked up there as every DOS name is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/names/directory_names.h"

// The name of the own palette of a picture whose DOS base name is `baseName` (no extension).
std::string OwnPaletteName(std::string_view baseName);

// The host names of `directory` that the picture found there as `pictureDosName` takes as its
// own palette, in the order they are tried: the name as written when the directory holds it,
// then those it stands for without regard to case or as an alias. The first of them that is a
// regular file is the palette.
std::vector<std::string> OwnPaletteCandidates(const DirectoryNames& directory,
                                              std::string_view pictureDosName);
