// DOS paths on the host's file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The length of a DOS path's directory part: through its last `\`, `/` or drive colon.
std::size_t DirectoryPartLength(std::string_view dosPath);

// The host directory for the directory part of a DOS path: `\` and `/` both separate
// directories, a drive prefix `X:` is dropped (`X:\dir` is the host root's `dir`), and each
// component is looked up without regard to case: the exact name when it is a directory, else
// the first directory in byte order that the component names by folded name or alias. A
// component that is not found is kept as written. "" for the current directory, else the path
// ends in '/'.
std::string HostDirectory(std::string_view dosDirectory);

// The host path for a DOS-style path: its directory as HostDirectory finds it, then its last
// component looked up the same way, whatever it is (an exact match first).
std::string HostPath(std::string_view dosPath);
