/*
 * Cuts a path into directory, name and extension: the directory ends after the last separator, and
 * the other two are shortened to their maximum lengths.
 */
#include "platform/system.h"

namespace {
bool IsDirectoryEnd(char c) {
  return c == '\\' || c == '/' || c == ':';
}
}  // namespace

PathParts SplitPath(std::string_view path) {
  std::size_t nameStart = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (IsDirectoryEnd(path[i])) nameStart = i + 1;
  }
  std::string_view rest = path.substr(nameStart);
  // The first dot divides, so A.B.C gives the name A and the extension .B.C before shortening;
  // without a dot, npos makes the whole rest the name.
  std::size_t dot = rest.find('.');
  std::string_view name = rest.substr(0, dot);
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : rest.substr(dot);
  return PathParts{std::string(path.substr(0, nameStart)),
                   std::string(name.substr(0, MaxNamePartChars)),
                   std::string(extension.substr(0, MaxExtensionPartChars))};
}
