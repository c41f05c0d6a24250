/*
 * Links host file names to the DOS names the search works with. One function gives the long name
 * behind a match; the other scans a directory for a file that the pattern seems to name but the
 * search cannot hold, by cutting each such name to an 8.3 shape and matching that.
 */
#include "front/long_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/names/names.h"
#include "platform/names/short_names.h"

namespace {

std::string EightThreeShape(std::string_view name) {
  // "holiday.photos.jpeg" splits at its last dot: "holiday." becomes "holiday_", and the result is
  // "holiday_.jpe". Without a dot, the first 8 characters are the whole result.
  const std::size_t lastDot = name.rfind('.');
  std::string base(name.substr(0, lastDot).substr(0, 8));
  std::replace(base.begin(), base.end(), '.', '_');
  if (lastDot == std::string_view::npos) return base;
  return base + "." + std::string(name.substr(lastDot + 1).substr(0, 3));
}

}  // namespace

std::optional<std::string> HostNameBehind(const SearchRecord& record) {
  if (record.hostName.empty() || IsDosName(record.hostName)) return std::nullopt;
  return record.hostName;
}

std::optional<std::string> FirstUnheldMatch(const std::string& directory,
                                            std::string_view namePattern) {
  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  const DosPattern pattern = ParseDosPattern(namePattern);
  std::vector<std::string> candidates;
  while (dirent* entry = readdir(dir)) {
    const std::string_view name = entry->d_name;
    // A long name that gets an alias is found by it; only the ones that get none are unheld.
    if (name.starts_with('.') || IsDosName(name) || !AliasStem(name).empty()) continue;
    if (MatchesDosPattern(pattern, EightThreeShape(name))) candidates.emplace_back(name);
  }
  // readdir promises no order, so the names are sorted to give the same answer on each run. The
  // file type is then asked only until the first regular file turns up.
  std::sort(candidates.begin(), candidates.end());
  std::optional<std::string> found;
  for (const std::string& name : candidates) {
    struct stat info;
    // With no flags fstatat follows symbolic links, so a link to a regular file counts. It works
    // through the open directory, which is why closedir waits until after the loop.
    if (fstatat(dirfd(dir), name.c_str(), &info, 0) == 0 && S_ISREG(info.st_mode)) {
      found = name;
      break;
    }
  }
  closedir(dir);
  return found;
}
