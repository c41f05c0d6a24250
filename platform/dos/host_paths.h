// DOS paths on the host's file system.
#pragma once

#include <string>
#include <string_view>

// The host path for a DOS-style path: `\` and `/` both separate directories, a drive prefix
// `X:` is dropped (`X:\dir` is the host root's `dir`), and each component is looked up without
// regard to case, an exact match first. A component that is not found is kept as written.
std::string HostPath(std::string_view dosPath);
