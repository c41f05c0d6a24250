// The command line as DOS hands it to the program, for callers beside the viewer that look at
// every argument at once.
#pragma once

#include <string>
#include <vector>

// The arguments (see Argument in platform/system.h), in order: the words of the run's command
// line that are not made of blanks and control characters only.
std::vector<std::string> ArgumentWords();
