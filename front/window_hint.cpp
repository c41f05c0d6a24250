#include "front/window_hint.h"

#include <cstdlib>
#include <string_view>

#include "front/hint_line.h"
#include "platform/graphics.h"
#include "platform/names/printable.h"
#include "viewer/viewer.h"

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// What TARVENOX_BACKEND set to the one word `backend` does, in the words of the display it
// names, or the names it could have given.
std::string BackendWords(std::string_view backend, std::span<const NamedDisplay> displays) {
  for (const NamedDisplay& display : displays) {
    if (display.name != backend) continue;
    if (!display.alone.empty()) return std::string(display.alone);
    return "allows that display alone; unset it to let the viewer choose";
  }
  std::string names;
  for (std::size_t i = 0; i < displays.size(); ++i) {
    if (i > 0) names += i + 1 == displays.size() ? " and " : ", ";
    names += displays[i].name;
  }
  return names.empty() ? "chooses nothing" : "is none of " + names + " and chooses nothing";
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
  if (names.backend.find(',') != std::string::npos) {
    hints << "; TARVENOX_BACKEND=" << Printable(names.backend)
          << " allows the displays it names alone, in its order; unset it to let the viewer"
             " choose";
  } else if (!names.backend.empty()) {
    hints << "; TARVENOX_BACKEND=" << Printable(names.backend) << ' '
          << BackendWords(names.backend, names.displays);
  }
  // The check takes every command line the viewer takes.
  if (!arguments.empty()) {
    hints << "; "
          << CommandLine("tarvenox --check", arguments.front(),
                         {arguments.begin() + 1, arguments.end()})
          << " reports on the pictures without one";
  }
  hints << '\n';
}
