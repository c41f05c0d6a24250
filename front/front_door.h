// The program as Linux starts it: what DOS had no use for in front of the viewer. A first
// argument of --help, -h or /? prints the usage and a Linux section, --version or -V the
// version, --check a report on the matches without a window; any other command line runs the
// viewer, with hints on standard error for the traps the shell sets.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/run.h"

// What a command line asks for: one of the front door's own commands, the viewer's usage text
// (no argument), or the viewer on a pattern, which is the only one that opens a screen.
enum class FrontCommand { Help, Version, Check, Usage, Viewer };
FrontCommand CommandOf(const std::vector<std::string>& arguments);

// A display that TARVENOX_BACKEND can name, as the program's table of displays has it: its name,
// and what naming it alone does (for the hint of a run that found no screen; empty for the
// plain words).
struct NamedDisplay {
  std::string_view name;
  std::string_view alone;
};

// What decided where the window goes, as the program read it (empty for unset), for the hint
// of a run that found no screen.
struct WindowSystemNames {
  std::string display;                       // DISPLAY
  std::string waylandDisplay;                // WAYLAND_DISPLAY
  std::string backend;                       // TARVENOX_BACKEND
  std::vector<NamedDisplay> displays = {};   // what TARVENOX_BACKEND can name, in order
  std::vector<std::string_view> named = {};  // what it names, as the choice took it
};

// Runs the program for `setup`; the hints go to `hints`.
RunEnd RunFrontDoor(RunSetup setup, std::ostream& hints, WindowSystemNames windowSystem = {});
