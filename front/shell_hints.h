// One line each on standard error for the traps a Linux shell sets for a DOS command line. They
// change nothing of what the program does; they say why it may not be what the user meant.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The traps the arguments (as the program sees them) show before anything is searched: a
// pattern the shell expanded, a directory given as the pattern, a host path starting with "/"
// as the second or third argument, a word written as an option. `command` is how the user called
// the program
// ("tarvenox", "tarvenox --check"), for the commands the hints suggest.
void WriteArgumentHints(const std::vector<std::string>& arguments, std::string_view command,
                        std::ostream& hints);

// A palette argument that the viewer reads as another name than the one written: cut to its
// 12 characters, or its name to 8 and its extension to 3. Runs once the viewer has read its
// command line (ReadCommandLine), from the run's arguments.
void WritePaletteHint(std::ostream& hints);

// After "No matching files.": a host file in the pattern's directory that would match but
// whose name DOS cannot hold; or, for a pattern without wildcards, the host file it names when
// that is a dot file or no regular file. Runs inside the program, where paths are looked up as DOS
// does. `checkCommand` is how to call the collection check, or empty when that is what ran.
void WriteNoMatchHint(std::string_view pattern, std::string_view checkCommand, std::ostream& hints);
