// The DOS view of file names: which host names are DOS names, and DOS wildcard matching.
#pragma once

#include <string>
#include <string_view>

// A name of 1-8 and an optional extension of 1-3 characters, no blanks, one dot at most, not
// beginning with a dot, and only characters DOS allows in a name.
bool IsDosName(std::string_view name);

std::string DosUpper(std::string_view text);

// A pattern's name and extension fields, space-padded to 8 and 3 characters, with each `*`
// turned into `?` up to the end of its field.
struct DosPattern {
  char name[8];
  char extension[3];
};
DosPattern ParseDosPattern(std::string_view pattern);

// Matches a DOS name (see IsDosName) against a pattern without regard to case.
bool MatchesDosPattern(const DosPattern& pattern, std::string_view name);
