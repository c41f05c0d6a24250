#include "platform/names/own_palette.h"

#include <algorithm>

std::string OwnPaletteName(std::string_view baseName) {
  return std::string(baseName) + ".PAL";
}

std::vector<std::string> OwnPaletteCandidates(const DirectoryNames& directory,
                                              std::string_view pictureDosName) {
  const std::string written = OwnPaletteName(pictureDosName.substr(0, pictureDosName.find('.')));
  std::vector<std::string> candidates;
  const auto& entries = directory.entries();
  if (std::any_of(entries.begin(), entries.end(),
                  [&](const NamedEntry& entry) { return entry.hostName == written; })) {
    candidates.push_back(written);
  }
  for (std::string& name : directory.HostNamesFor(written)) candidates.push_back(std::move(name));
  return candidates;
}
