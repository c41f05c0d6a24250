// The pieces every hint line is made of: its prefix, and a command for the user to type.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What starts every line on standard error.
inline constexpr std::string_view HintPrefix = "tarvenox: ";

// `command` followed by `pattern` and `rest`, each as a printable shell word.
std::string CommandLine(std::string_view command, const std::string& pattern,
                        const std::vector<std::string>& rest);
