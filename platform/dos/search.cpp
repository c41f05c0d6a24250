// The DOS directory search over a host directory: regular files by their DOS names (their own,
// or the short aliases of long names), found in upper case, in ascending order, each once,
// each with the host name it stands for.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/directory_listing.h"
#include "platform/dos/host_paths.h"
#include "platform/machine/machine.h"
#include "platform/names/names.h"
#include "platform/system.h"

namespace {

bool IsRegularFile(const std::string& directory, const NamedEntry& entry) {
  // The entry's type saves a stat for plain files; anything else is looked at through links.
  if (entry.type == DT_REG) return true;
  if (entry.type != DT_LNK && entry.type != DT_UNKNOWN) return false;
  struct stat info;
  return stat((directory + entry.hostName).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool HasWildcard(std::string_view name) {
  return name.find_first_of("*?") != std::string_view::npos;
}

// A name that DOS cannot hold, written without a wildcard: a host file of that long name (or a
// case variant) is the one match, under its alias. A DOS name with the dot of an empty
// extension is a DOS name.
std::vector<FoundFile> LongNameMatch(const std::string& directory, const DirectoryListing& listing,
                                     std::string_view name) {
  if (name.empty() || HasWildcard(name) || IsDosName(name) ||
      (name.back() == '.' && IsDosName(name.substr(0, name.size() - 1)))) {
    return {};
  }
  const std::string folded = DosUpper(name);
  const NamedEntry* best = nullptr;
  for (const NamedEntry& entry : listing.names.entries()) {
    if (entry.dosName.empty() || DosUpper(entry.hostName) != folded) continue;
    if (!IsRegularFile(directory, entry)) continue;
    // The name as written first, then the first case variant in byte order.
    if (!best || entry.hostName == name ||
        (best->hostName != name && entry.hostName < best->hostName)) {
      best = &entry;
    }
  }
  if (!best) return {};
  return {FoundFile{best->dosName, best->hostName}};
}

std::vector<FoundFile> PatternMatches(const std::string& directory, const DirectoryListing& listing,
                                      std::string_view pattern) {
  const DosPattern wanted = ParseDosPattern(pattern);
  std::vector<FoundFile> matches;
  for (const NamedEntry& entry : listing.names.entries()) {
    if (entry.dosName.empty() || !MatchesDosPattern(wanted, entry.dosName)) continue;
    if (IsRegularFile(directory, entry)) matches.push_back({entry.dosName, entry.hostName});
  }
  // Host names that fold to one DOS name are one match: the first regular file in byte order.
  std::sort(matches.begin(), matches.end(), [](const FoundFile& a, const FoundFile& b) {
    return a.name != b.name ? a.name < b.name : a.hostName < b.hostName;
  });
  matches.erase(
      std::unique(matches.begin(), matches.end(),
                  [](const FoundFile& a, const FoundFile& b) { return a.name == b.name; }),
      matches.end());
  return matches;
}

}  // namespace

int SearchFirst(std::string_view pattern, std::uint8_t /*attributeMask*/, SearchRecord& record) {
  record = SearchRecord{};
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  record.hostDirectory = HostDirectory(pattern.substr(0, directoryLength));
  const DirectoryListing* listing = ReadDirectory(record.hostDirectory);
  if (!listing) return DosPathNotFound;
  Machine& machine = TheMachine();
  const char* path = record.hostDirectory.empty() ? "." : record.hostDirectory.c_str();
  machine.searchedDirectory.Hold(open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
  machine.searchedPath = record.hostDirectory;
  const std::string_view name = pattern.substr(directoryLength);
  record.matches = LongNameMatch(record.hostDirectory, *listing, name);
  if (record.matches.empty()) record.matches = PatternMatches(record.hostDirectory, *listing, name);
  if (record.matches.empty()) return DosFileNotFound;
  return SearchNext(record);
}

int SearchNext(SearchRecord& record) {
  if (record.nextMatch >= record.matches.size()) return DosNoMoreFiles;
  const FoundFile& match = record.matches[record.nextMatch++];
  record.name = match.name;
  record.hostName = match.hostName;
  return 0;
}
