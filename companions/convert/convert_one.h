// One file converted as the command line names it, `-` for standard input or output.
#pragma once

#include <string>
#include <vector>

#include "companions/convert/command_line.h"

// Returns the notes for the user; throws Failure.
std::vector<std::string> ConvertOne(const ConvertCommand& command);
