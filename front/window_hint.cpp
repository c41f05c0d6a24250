#include "front/window_hint.h"

#include <span>
#include <string_view>

#include "front/hint_line.h"
#include "platform/graphics.h"
#include "platform/names/printable.h"
#include "viewer/viewer.h"

namespace {

// Longer than a command a user types; the check beyond it is named, not written out.
constexpr std::size_t LongestCheckShown = 256;

// What TARVENOX_BACKEND did: in the words of the one display it names, for a list of them, or
// with the names it could have given.
std::string BackendWords(const WindowSystemNames& names) {
  const bool list = names.backend.find(',') != std::string::npos;
  if (names.named.empty()) {
    std::string known;
    for (std::size_t i = 0; i < names.displays.size(); ++i) {
      if (i > 0) known += i + 1 == names.displays.size() ? " and " : ", ";
      known += names.displays[i].name;
    }
    if (known.empty()) return "chooses nothing";
    return (list ? "names none of " : "is none of ") + known + " and chooses nothing";
  }
  if (list) {
    return "allows the displays it names alone, in its order; unset it to let the viewer choose";
  }
  for (const NamedDisplay& display : names.displays) {
    if (display.name == names.named.front() && !display.alone.empty()) {
      return std::string(display.alone);
    }
  }
  return "allows that display alone; unset it to let the viewer choose";
}

}  // namespace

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
             " run it in a desktop session, over ssh with X forwarding (ssh -X), or over ssh"
             " with a terminal to draw in (ssh -t)";
  } else {
    hints << "no window could be opened on "
          << Printable(names.display.empty() ? "WAYLAND_DISPLAY=" + names.waylandDisplay
                                             : "DISPLAY=" + names.display)
          << "; check that its server runs and lets this user in (over ssh, keep the DISPLAY"
             " that ssh -X sets)";
  }
  if (!names.backend.empty()) {
    hints << "; TARVENOX_BACKEND=" << Printable(names.backend) << ' ' << BackendWords(names);
  }
  // The check takes every command line the viewer takes; a long one (the shell's expansion of
  // a folder of photos) is named, not written out again.
  if (!arguments.empty()) {
    const std::string check = CommandLine("tarvenox --check", arguments.front(),
                                          {arguments.begin() + 1, arguments.end()});
    hints << "; "
          << (check.size() <= LongestCheckShown ? check : "tarvenox --check with the same words")
          << " reports on the pictures without one";
  }
  hints << '\n';
}
