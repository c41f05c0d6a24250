// The program as Linux starts it: what DOS had no use for in front of the viewer. A first
// argument of --help, -h or /? prints the usage and a Linux section, --version or -V the
// version, --check a report on the matches without a window; any other command line runs the
// viewer, with hints on standard error for the traps the shell sets.
#pragma once

#include <ostream>

#include "platform/machine/run.h"

// Runs the program for `setup`; the hints go to `hints`.
RunEnd RunFrontDoor(RunSetup setup, std::ostream& hints);
