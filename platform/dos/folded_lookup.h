// Finding a directory entry by its name without regard to case.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The first entry of `directory` ("" for the current one), in byte order, that equals `name`
// without regard to case; nothing when there is none or the directory cannot be read.
std::optional<std::string> FindFolded(const std::string& directory, std::string_view name);
