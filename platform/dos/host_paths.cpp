#include "platform/dos/host_paths.h"

#include <sys/stat.h>

#include "platform/dos/folded_lookup.h"

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

}  // namespace

std::string HostPath(std::string_view dosPath) {
  if (dosPath.size() >= 2 && dosPath[1] == ':' &&
      ((dosPath[0] | 0x20) >= 'a' && (dosPath[0] | 0x20) <= 'z')) {
    dosPath.remove_prefix(2);
  }
  // Built whole rather than assigned later: GCC 12 at -O3 reads an assignment of "/" to the
  // empty string as a possibly overlapping copy (-Wrestrict), a false alarm.
  std::string path = !dosPath.empty() && IsSeparator(dosPath.front()) ? "/" : "";
  std::size_t start = 0;
  while (start <= dosPath.size()) {
    std::size_t end = start;
    while (end < dosPath.size() && !IsSeparator(dosPath[end])) ++end;
    std::string_view component = dosPath.substr(start, end - start);
    bool last = end >= dosPath.size();
    if (!component.empty()) {
      std::string candidate = path + std::string(component);
      if (component != "." && component != ".." && !Exists(candidate)) {
        if (std::optional<std::string> folded = FindFolded(path, component)) {
          candidate = path + *folded;
        }
      }
      path = candidate;
      if (!last) path += '/';
    }
    start = end + 1;
  }
  return path;
}
