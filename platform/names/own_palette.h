// A picture's own palette file: the picture's DOS base name (up to its first dot) with .PAL,
// in the picture's directory, looked up there as every DOS name is.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/names/directory_names.h"

// The name of the own palette of the picture found as `pictureDosName`: its base, up to the
// first dot, with .PAL.
std::string OwnPaletteName(std::string_view pictureDosName);

// The palette file a name given for one stands for (no directory): the name, with .PAL when
// it has no dot (GREY is GREY.PAL, GREY. stays GREY.).
std::string GivenPaletteName(std::string_view name);

// A DOS name whose extension (from its first dot to its end) is exactly .PAL: a palette
// file, which the walk passes over and no picture may be named.
bool IsPaletteName(std::string_view dosName);

// The host names of `directory` that the picture found there as `pictureDosName` takes as its
// own palette, in the order they are tried: the name as written when the directory holds it,
// then those it stands for without regard to case or as an alias. The first of them that is a
// regular file is the palette.
std::vector<std::string> OwnPaletteCandidates(const DirectoryNames& directory,
                                              std::string_view pictureDosName);

// Where a program that writes a picture puts its palette file so that the viewer pairs the
// two, judged on the directory as it will be after both are written.
struct PalettePlace {
  // What the viewer finds the picture as; empty when it finds it by no name at all (a name
  // beginning with a dot, or one left with no character for an alias).
  std::string pictureDosName;
  // The host name to write the palette under; empty when no name pairs (`PHOTO.IMAGE` is
  // PHOTO~1.IMA and looks for PHOTO~1.PAL, which no `PHOTO.PAL` is).
  std::string paletteHostName;
};

// For the picture `pictureHostName` in a directory that holds `hostNames` (the picture among
// them or not): an 8.3 picture X.IMG takes X.PAL in capitals; a long one the palette file the
// viewer already takes for it, else its long base with .PAL (.pal beside a lower-case
// extension), so that both share one alias base. A name is taken only when, with it added, the
// picture keeps its DOS name and the name is the first own-palette candidate.
PalettePlace PlacePaletteFor(const std::vector<std::string>& hostNames,
                             const std::string& pictureHostName);
