// The DOS directory search over a host directory: regular files by their DOS names (their own,
// or the short aliases of long names), found in upper case, in ascending order, each once,
// each with the host name it stands for.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <optional>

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

// The matches of the name part of a pattern in one directory, as the search finds them.
std::vector<FoundFile> MatchesOf(const std::string& directory, const DirectoryListing& listing,
                                 std::string_view name) {
  std::vector<FoundFile> matches = LongNameMatch(directory, listing, name);
  if (matches.empty()) matches = PatternMatches(directory, listing, name);
  return matches;
}

// Makes `hostDirectory` the directory the matches are opened through; a new search opens it
// afresh, the names of a list keep the one they share.
void HoldSearchedDirectory(const std::string& hostDirectory, bool afresh) {
  Machine& machine = TheMachine();
  if (!afresh && machine.searchedDirectory.fd >= 0 && machine.searchedPath == hostDirectory) {
    return;
  }
  const char* path = hostDirectory.empty() ? "." : hostDirectory.c_str();
  machine.searchedDirectory.Hold(open(path, O_PATH | O_DIRECTORY | O_CLOEXEC));
  machine.searchedPath = hostDirectory;
}

// One given name's matches into the record, in place of the last name's; nothing changes when
// it finds none, so the record keeps the last matches that were found.
void FindGiven(SearchRecord& record, std::string_view given) {
  std::string pattern(given);
  if (KindOfPath(given) == PathKind::Folder) {
    if (!pattern.ends_with('/') && !pattern.ends_with('\\')) pattern += '/';
    pattern += "*.*";
  }
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  const std::string hostDirectory =
      HostDirectory(std::string_view(pattern).substr(0, directoryLength));
  // A shell's list names many files of one directory: its listing is read once, not per name.
  const DirectoryListing* listing = CurrentListing(hostDirectory);
  if (!listing) return;
  const std::string_view name = std::string_view(pattern).substr(directoryLength);
  std::vector<FoundFile> matches;
  // A host name as the shell wrote it is that file, found by its DOS name, without a look
  // through the whole directory.
  const std::optional<std::string> dosName =
      HasWildcard(name) ? std::nullopt : listing->names.DosNameOf(name);
  if (dosName) {
    struct stat info;
    if (stat((hostDirectory + std::string(name)).c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
      matches.push_back({*dosName, std::string(name)});
    }
  } else {
    matches = MatchesOf(hostDirectory, *listing, name);
  }
  if (matches.empty()) return;
  HoldSearchedDirectory(hostDirectory, false);
  record.hostDirectory = hostDirectory;
  record.directory = pattern.substr(0, directoryLength);
  record.matches = std::move(matches);
  record.nextMatch = 0;
}

}  // namespace

int SearchFirst(std::string_view pattern, std::uint8_t /*attributeMask*/, SearchRecord& record) {
  record = SearchRecord{};
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  record.directory = pattern.substr(0, directoryLength);
  record.hostDirectory = HostDirectory(record.directory);
  const DirectoryListing* listing = ReadDirectory(record.hostDirectory);
  if (!listing) return DosPathNotFound;
  HoldSearchedDirectory(record.hostDirectory, true);
  record.matches = MatchesOf(record.hostDirectory, *listing, pattern.substr(directoryLength));
  if (record.matches.empty()) return DosFileNotFound;
  return SearchNext(record);
}

int SearchGiven(std::vector<std::string> names, SearchRecord& record) {
  record = SearchRecord{};
  record.given = std::move(names);
  return SearchNext(record) == 0 ? 0 : DosFileNotFound;
}

int SearchNext(SearchRecord& record) {
  while (record.nextMatch >= record.matches.size()) {
    if (record.nextGiven >= record.given.size()) return DosNoMoreFiles;
    FindGiven(record, record.given[record.nextGiven++]);
  }
  const FoundFile& match = record.matches[record.nextMatch++];
  record.name = match.name;
  record.hostName = match.hostName;
  return 0;
}

PathKind KindOfPath(std::string_view path) {
  if (path.empty()) return PathKind::Nothing;
  // The path as a shell or a file manager wrote it, else as DOS looks it up.
  struct stat info;
  if (stat(std::string(path).c_str(), &info) != 0 && stat(HostPath(path).c_str(), &info) != 0) {
    return PathKind::Nothing;
  }
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  return S_ISREG(info.st_mode) ? PathKind::File : PathKind::Other;
}
