// Hints for words written as options where the DOS command line has none. Only the exact
// words of the front door are options; any other first argument is the pattern, the second a
// palette name, the third the switch or nothing. A word that names an existing host file is
// taken to mean that file and gets no hint.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The front door's option that `word` was most likely meant to be: the same but for case, a
// start of it, or one or two letters off ("--chek"); `word` may carry "=value". Nothing for a
// word of two characters or fewer that is not an option but for case.
std::optional<std::string_view> NearestOption(std::string_view word);

// One line for the first argument when it starts with "-" and is not an option, and one for
// the second and third when they start with "-" (on a command line of three words at most).
// True when the first argument had its line: the other words then follow no pattern.
bool WriteOptionHints(const std::vector<std::string>& arguments, std::string_view command,
                      std::ostream& hints);

// For a command line read as a list of files: one line for each word that starts with "-" and
// names nothing, which the list ignores.
void WriteListOptionHints(const std::vector<std::string>& arguments, std::ostream& hints);
