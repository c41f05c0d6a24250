// The DOS directory search over a host directory: regular files with DOS names only, found in
// upper case, in ascending order, each once.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

#include "platform/dos/host_paths.h"
#include "platform/dos/names.h"
#include "platform/system.h"

namespace {

std::size_t DirectoryPartLength(std::string_view pattern) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' || pattern[i] == '/' || pattern[i] == ':') length = i + 1;
  }
  return length;
}

bool IsRegularFile(int directory, const char* name) {
  struct stat info;
  return fstatat(directory, name, &info, 0) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int SearchFirst(std::string_view pattern, std::uint8_t /*attributeMask*/, SearchRecord& record) {
  record = SearchRecord{};
  std::size_t directoryLength = DirectoryPartLength(pattern);
  std::string directory = HostPath(pattern.substr(0, directoryLength));
  DosPattern wanted = ParseDosPattern(pattern.substr(directoryLength));

  DIR* dir = opendir(directory.empty() ? "." : directory.c_str());
  if (!dir) return DosPathNotFound;
  int directoryFd = dirfd(dir);
  while (dirent* entry = readdir(dir)) {
    std::string_view name = entry->d_name;
    if (!IsDosName(name) || !MatchesDosPattern(wanted, name)) continue;
    // The entry type saves a stat for plain files; anything else is looked at through links.
    if (entry->d_type != DT_REG && !IsRegularFile(directoryFd, entry->d_name)) continue;
    record.matches.push_back(DosUpper(name));
  }
  closedir(dir);
  std::sort(record.matches.begin(), record.matches.end());
  record.matches.erase(std::unique(record.matches.begin(), record.matches.end()),
                       record.matches.end());
  if (record.matches.empty()) return DosFileNotFound;
  return SearchNext(record);
}

int SearchNext(SearchRecord& record) {
  if (record.nextMatch >= record.matches.size()) return DosNoMoreFiles;
  record.name = record.matches[record.nextMatch++];
  return 0;
}
