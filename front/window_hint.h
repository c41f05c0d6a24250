// What to try when the viewer found no screen: "EGA/VGA graphics required." is all that DOS
// says, and on Linux it means that no window could be opened.
#pragma once

#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "front/front_door.h"

// The environment variables that decide where the window goes (empty for unset), and the
// displays the first can name.
struct WindowSystemNames {
  std::string display;                          // DISPLAY
  std::string waylandDisplay;                   // WAYLAND_DISPLAY
  std::string backend;                          // TARVENOX_BACKEND
  std::span<const NamedDisplay> displays = {};  // what TARVENOX_BACKEND can name
};
// The variables of the process, with no displays.
WindowSystemNames WindowSystemNamesOfEnvironment();

// True once the viewer's graphics start-up has found no screen at all (not a failed mode set).
bool FoundNoScreen();

// The hint for a run that found no screen with `arguments` on its command line.
void WriteNoWindowHint(const WindowSystemNames& names, const std::vector<std::string>& arguments,
                       std::ostream& hints);
