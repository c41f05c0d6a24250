#include "front/window_hint.h"

#include <cstdlib>

#include "front/hint_line.h"
#include "platform/graphics.h"
#include "platform/names/printable.h"
#include "viewer/viewer.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

WindowSystemNames WindowSystemNamesOfEnvironment() {
  return {Variable("DISPLAY"), Variable("WAYLAND_DISPLAY"), Variable("TARVENOX_BACKEND")};
}

bool FoundNoScreen() {
  // The adapter detection gives no mode with no adapter; a window that failed to open later
  // leaves the mode it was asked for.
  return GraphDriver == NoAdapter && GraphMode == 0;
}

void WriteNoWindowHint(const WindowSystemNames& names, const std::vector<std::string>& arguments,
                       std::ostream& hints) {
  hints << HintPrefix;
  if (names.display.empty() && names.waylandDisplay.empty()) {
    hints << "no window system to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is set):"
             " run it in a desktop session, or over ssh with X forwarding (ssh -X)";
  } else {
    hints << "no window could be opened on "
          << Printable(names.display.empty() ? "WAYLAND_DISPLAY=" + names.waylandDisplay
                                             : "DISPLAY=" + names.display)
          << "; check that its server runs and lets this user in (over ssh, keep the DISPLAY"
             " that ssh -X sets)";
  }
  if (names.backend == "x11") {
    hints << "; TARVENOX_BACKEND=x11 allows the X11 display alone, unset it to try SDL's too";
  } else if (names.backend == "sdl") {
    hints << "; TARVENOX_BACKEND=sdl allows SDL's display alone, unset it to try X11 first";
  } else if (names.backend == "terminal") {
    hints << "; TARVENOX_BACKEND=terminal draws in a terminal alone, and standard output is none";
  } else if (names.backend.find(',') != std::string::npos) {
    hints << "; TARVENOX_BACKEND=" << Printable(names.backend)
          << " allows the displays it names alone, in its order; unset it to let the viewer"
             " choose";
  } else if (!names.backend.empty()) {
    hints << "; TARVENOX_BACKEND=" << Printable(names.backend)
          << " is none of x11, sdl and terminal and chooses nothing";
  }
  // The check reads three words at most.
  if (!arguments.empty() && arguments.size() <= 3) {
    hints << "; "
          << CommandLine("tarvenox --check", arguments.front(),
                         {arguments.begin() + 1, arguments.end()})
          << " reports on the pictures without one";
  }
  hints << '\n';
}
