#include "companions/convert/output_names.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/output_file.h"
#include "companions/common/shown_picture.h"
#include "platform/files/safe_open.h"
#include "platform/names/names.h"
#include "platform/names/own_palette.h"
#include "platform/names/short_names.h"

namespace {

// Each picture of `listing` but `ownPicture` that takes `target` as its own palette file by
// the viewer's rule (the first of its own-palette candidates that is a regular file, `target`
// counting as one), until `take` returns true.
void PicturesTaking(const DirectoryNames& listing, const std::filesystem::path& directory,
                    const std::string& target, const std::string& ownPicture,
                    const std::function<bool(const NamedEntry&)>& take) {
  // The own-palette names in DOS form that stand for `target`: only a picture whose own one is
  // among them can take it, so a large directory costs one pass.
  const std::string folded = DosUpper(target);
  const std::optional<std::string> alias = listing.DosNameOf(target);
  for (const NamedEntry& entry : listing.entries()) {
    if (entry.dosName.empty() || entry.hostName == ownPicture || entry.hostName == target) {
      continue;
    }
    const std::string own = OwnPaletteName(entry.dosName);
    if (own != folded && own != alias) continue;
    for (const std::string& candidate : OwnPaletteCandidates(listing, entry.dosName)) {
      if (candidate == target) {
        if (IsShownPicture((directory / entry.hostName).string()) && take(entry)) return;
        break;
      }
      if (IsRegularFile((directory / candidate).string())) break;
    }
  }
}

// Another picture of the directory whose own palette file is `target`.
std::optional<std::string> PictureShownIn(const DirectoryNames& names,
                                          const std::filesystem::path& directory,
                                          const std::string& target,
                                          const std::string& ownPicture) {
  std::optional<std::string> shown;
  PicturesTaking(names, directory, target, ownPicture, [&shown](const NamedEntry& entry) {
    shown = entry.hostName;
    return true;
  });
  return shown;
}

// Another picture of the directory that would take the new palette file `target` in place of
// the own palette it has now, and that palette: the directory as it will be is `after`.
std::optional<std::pair<std::string, std::string>> PictureTakenFrom(
    const DirectoryNames& before, const DirectoryNames& after,
    const std::filesystem::path& directory, const std::string& target,
    const std::string& ownPicture) {
  std::optional<std::pair<std::string, std::string>> taken;
  PicturesTaking(after, directory, target, ownPicture, [&](const NamedEntry& entry) {
    for (const std::string& had : OwnPaletteCandidates(before, entry.dosName)) {
      if (IsRegularFile((directory / had).string())) {
        taken = std::pair{entry.hostName, had};
        return true;
      }
    }
    return false;
  });
  return taken;
}

}  // namespace

OutputNames PlanOutputs(const std::string& output, bool force) {
  const std::optional<DirectoryNames> names =
      ReadDirectoryNames(std::filesystem::path(output).parent_path().string());
  if (!names) throw Failure(output + ": its directory cannot be read", FailureKind::Output);
  return PlanOutputs(output, *names, force);
}

OutputNames PlanOutputs(const std::string& output, const DirectoryNames& names, bool force) {
  const std::filesystem::path path(output);
  const std::filesystem::path directory = path.parent_path();
  const std::string name = path.filename().string();
  std::vector<std::string> hostNames;
  for (const NamedEntry& entry : names.entries()) hostNames.push_back(entry.hostName);

  const PalettePlace place = PlacePaletteFor(hostNames, name);
  if (place.pictureDosName.empty()) {
    throw Failure(output +
                      ": the viewer finds no file of this name (it has no DOS name); "
                      "name the picture otherwise",
                  FailureKind::Output);
  }
  if (IsPaletteName(place.pictureDosName)) {
    throw Failure(output + ": the viewer passes over .PAL files; name the picture otherwise",
                  FailureKind::Output);
  }
  if (place.paletteHostName.empty()) {
    throw Failure(output + ": the viewer shows it as " + place.pictureDosName +
                      ", and no palette file beside it would be its own; name the picture in "
                      "8.3 form, such as " +
                      AliasStem(name),
                  FailureKind::Output);
  }
  OutputNames planned{(directory / place.paletteHostName).string(), place.pictureDosName};
  if (!force) {
    const auto held = [&hostNames](const std::string& hostName) {
      return std::find(hostNames.begin(), hostNames.end(), hostName) != hostNames.end();
    };
    for (const std::string& replaced : {place.paletteHostName, name}) {
      if (!held(replaced)) continue;
      if (const auto other = PictureShownIn(names, directory, replaced, name)) {
        throw Failure(output + ": would replace " + (directory / replaced).string() +
                          ", the palette of the picture " + (directory / *other).string() +
                          "; name the output otherwise, or use --force",
                      FailureKind::Refused);
      }
    }
    if (!held(place.paletteHostName)) {
      std::vector<std::string> afterNames = hostNames;
      afterNames.push_back(place.paletteHostName);
      const DirectoryNames after(std::move(afterNames));
      if (const auto taken =
              PictureTakenFrom(names, after, directory, place.paletteHostName, name)) {
        throw Failure(output + ": its palette " + planned.palette + " would take the place of " +
                          (directory / taken->second).string() + " as the palette of the picture " +
                          (directory / taken->first).string() +
                          "; name the output otherwise, or use --force",
                      FailureKind::Refused);
      }
    }
    for (const std::string& replaced : {name, place.paletteHostName}) {
      if (!held(replaced)) continue;
      // A directory there is no output's to replace, forced or not.
      CheckReplaceable((directory / replaced).string());
      RefuseToReplace((directory / replaced).string());
    }
  }
  return planned;
}
