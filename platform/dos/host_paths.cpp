/*
 * Turns DOS paths into host paths from left to right: the path built so far is the parent in which
 * the next component is looked up, so an early component decides where all later ones are sought.
 */
#include "platform/dos/host_paths.h"

#include <sys/stat.h>

#include "platform/dos/directory_listing.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Looks at the entry itself, so a link whose target is gone still counts, while IsDirectory
// follows links.
bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

std::string Joined(std::string_view directory, std::string_view name) {
  std::string path;
  path.reserve(directory.size() + name.size());
  path.append(directory).append(name);
  return path;
}

// The host name of one component of `parent`.
std::string Resolved(const std::string& parent, std::string_view component, bool directory) {
  std::string exact(component);
  // These go through without a lookup, so the host resolves them.
  if (exact == "." || exact == "..") return exact;
  // The name as written when it is there (a directory, where one is wanted), else the first
  // it stands for that is.
  std::string found = exact;
  LookUpWritten(
      component, [&] { return CurrentNames(parent); },
      [&](const std::string& name) {
        const std::string path = Joined(parent, name);
        // A last component found under another name is taken without a stat; only the written name
        // has to prove that it exists.
        const bool fits = name == exact ? (directory ? IsDirectory(path) : Exists(path))
                                        : !directory || IsDirectory(path);
        if (fits) found = name;
        return fits;
      });
  return found;
}

std::string_view WithoutDrive(std::string_view dosPath) {
  // Setting bit 0x20 folds ASCII case: 'C' (0x43) becomes 'c' (0x63).
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      ((dosPath[0] | 0x20) >= 'a' && (dosPath[0] | 0x20) <= 'z')) {
    dosPath.remove_prefix(2);
  }
  return dosPath;
}

}  // namespace

std::size_t DirectoryPartLength(std::string_view dosPath) {
  std::size_t length = 0;
  for (std::size_t i = 0; i < dosPath.size(); ++i) {
    // One past the separator, so `C:\A\B` gives 5 and the rest is `B`.
    if (IsSeparator(dosPath[i]) || dosPath[i] == ':') length = i + 1;
  }
  return length;
}

std::string HostDirectory(std::string_view dosDirectory) {
  dosDirectory = WithoutDrive(dosDirectory);
  std::string path;
  if (!dosDirectory.empty() && IsSeparator(dosDirectory.front())) path.push_back('/');
  std::size_t start = 0;
  while (start < dosDirectory.size()) {
    std::size_t end = start;
    while (end < dosDirectory.size() && !IsSeparator(dosDirectory[end])) ++end;
    // Doubled separators leave empty components, which add nothing: `A\\B\` gives `A/B/`.
    if (end > start) {
      const std::string component = Resolved(path, dosDirectory.substr(start, end - start), true);
      path.append(component).push_back('/');
    }
    start = end + 1;
  }
  return path;
}

std::string HostPath(std::string_view dosPath) {
  dosPath = WithoutDrive(dosPath);
  const std::size_t directoryLength = DirectoryPartLength(dosPath);
  std::string path = HostDirectory(dosPath.substr(0, directoryLength));
  const std::string_view last = dosPath.substr(directoryLength);
  // A path ending in a separator has no last component and stays a directory path.
  if (!last.empty()) path += Resolved(path, last, false);
  return path;
}
