// `tarvenox --check PATTERN [palfile] [/e]`, or any other command line the viewer takes (a list
// of files and folders): without a window, one line per match in the walk's order, saying what
// the viewer would do with it and why, decided by the viewer's own rules.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Exit statuses of the check.
constexpr int CheckAllShown = 0;
constexpr int CheckSomePassedOver = 1;  // or nothing matched
constexpr int CheckUsageError = 2;

// Runs inside the program: the report goes to the console, hints and usage errors to `hints`.
// `arguments` are those after --check. Returns the exit status.
int CheckCollection(const std::vector<std::string>& arguments, std::ostream& hints);
