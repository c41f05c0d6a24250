/*
 * Derives palette names from a picture's DOS name, lists the files in a directory that answer to
 * them, and picks a name for a new palette. PlacePaletteFor simulates the directory with each
 * proposed name added and accepts one only if the same candidate lookup then yields it first.
 * Nothing is read from or written to disk here.
 */
#include "platform/names/own_palette.h"

#include <algorithm>
#include <optional>

#include "platform/names/names.h"

std::string OwnPaletteName(std::string_view pictureDosName) {
  // A name with no dot is kept whole: HOLIDA~1.IMG and HOLIDA~1 both give HOLIDA~1.PAL.
  return std::string(pictureDosName.substr(0, pictureDosName.find('.'))) + ".PAL";
}

std::string GivenPaletteName(std::string_view name) {
  return std::string(name) + (name.find('.') == std::string_view::npos ? ".PAL" : "");
}

bool IsPaletteName(std::string_view dosName) {
  const std::size_t dot = dosName.find('.');
  return dot != std::string_view::npos && dosName.substr(dot) == ".PAL";
}

std::vector<std::string> OwnPaletteCandidates(const DirectoryNames& directory,
                                              std::string_view pictureDosName) {
  const std::string written = OwnPaletteName(pictureDosName);
  const auto& entries = directory.entries();
  // LookUpWritten offers the written name without checking that it exists, so its presence is
  // established here.
  const bool holdsWritten =
      std::any_of(entries.begin(), entries.end(),
                  [&](const NamedEntry& entry) { return entry.hostName == written; });
  std::vector<std::string> candidates;
  LookUpWritten(
      written, [&] { return &directory; },
      [&](const std::string& name) {
        if (name != written || holdsWritten) candidates.push_back(name);
        // Declining every name makes LookUpWritten go on through all of them instead of stopping
        // at the first.
        return false;
      });
  return candidates;
}

namespace {

// The names a palette for the picture may be written under, best first.
std::vector<std::string> PaletteNamesToTry(const DirectoryNames& directory,
                                           const std::string& picture,
                                           std::string_view pictureDosName) {
  // An 8.3 picture has a single choice: `photo.img` gives PHOTO.PAL, whatever the case of its own
  // name.
  if (IsDosName(picture)) return {OwnPaletteName(pictureDosName)};
  std::vector<std::string> names;
  const std::size_t dot = picture.rfind('.');
  const std::string longBase = picture.substr(0, dot);
  // The palette file it has, when that is of its own long base, is written over again: so
  // converting once more replaces the file rather than making a second one.
  if (auto existing = OwnPaletteCandidates(directory, pictureDosName);
      !existing.empty() && existing.front().substr(0, existing.front().rfind('.')) == longBase) {
    names.push_back(std::move(existing.front()));
  }
  // One lower-case letter after the last dot is enough, so `.Img` also leads to `.pal` first.
  const bool lowerCase = dot != std::string::npos &&
                         std::any_of(picture.begin() + static_cast<std::ptrdiff_t>(dot),
                                     picture.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  names.push_back(longBase + (lowerCase ? ".pal" : ".PAL"));
  names.push_back(longBase + (lowerCase ? ".PAL" : ".pal"));
  return names;
}

}  // namespace

PalettePlace PlacePaletteFor(const std::vector<std::string>& hostNames,
                             const std::string& pictureHostName) {
  // Aliases depend on all the names in the directory, so the picture has to be among them before
  // its DOS name is worked out.
  std::vector<std::string> after = hostNames;
  if (std::find(after.begin(), after.end(), pictureHostName) == after.end()) {
    after.push_back(pictureHostName);
  }
  PalettePlace place;
  const DirectoryNames withPicture(after);
  const std::optional<std::string> dosName = withPicture.DosNameOf(pictureHostName);
  if (!dosName) return place;
  place.pictureDosName = *dosName;
  for (const std::string& name : PaletteNamesToTry(withPicture, pictureHostName, *dosName)) {
    // A picture that itself ends in `.pal` must not be overwritten by its palette.
    if (name == pictureHostName) continue;
    std::vector<std::string> withPalette = after;
    if (std::find(withPalette.begin(), withPalette.end(), name) == withPalette.end()) {
      withPalette.push_back(name);
    }
    const DirectoryNames both(std::move(withPalette));
    // The added name can renumber the picture. With `my photo.pal` as the picture, MYPHOT~1.PAL,
    // adding `my photo.PAL` puts that name first in byte order; both extensions clean to PAL, so
    // the picture moves to MYPHOT~2.PAL and the name is rejected.
    if (both.DosNameOf(pictureHostName) != dosName) continue;
    const std::vector<std::string> candidates = OwnPaletteCandidates(both, *dosName);
    // Being among the candidates is not enough, since an earlier one would be taken in its place.
    if (!candidates.empty() && candidates.front() == name) {
      place.paletteHostName = name;
      return place;
    }
  }
  // pictureDosName stays set here, which tells this result from that of a picture with no DOS
  // name.
  return place;
}
