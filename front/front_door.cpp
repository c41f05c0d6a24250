#include "front/front_door.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front/collection_check.h"
#include "front/help.h"
#include "front/option_hints.h"
#include "front/photo_hint.h"
#include "front/shell_hints.h"
#include "front/window_hint.h"
#include "platform/dos/arguments.h"
#include "platform/system.h"
#include "viewer/viewer.h"

FrontCommand CommandOf(const std::vector<std::string>& arguments) {
  // The first word that is more than blanks and control characters, as the viewer counts them.
  const auto first = std::find_if(arguments.begin(), arguments.end(), [](const std::string& w) {
    return std::any_of(w.begin(), w.end(),
                       [](char c) { return static_cast<unsigned char>(c) > 32; });
  });
  if (first == arguments.end()) return FrontCommand::Usage;
  if (*first == "--help" || *first == "-h" || *first == "/?") return FrontCommand::Help;
  if (*first == "--version" || *first == "-V") return FrontCommand::Version;
  if (*first == "--check") return FrontCommand::Check;
  return FrontCommand::Viewer;
}

namespace {

// Whether standard output is a pipe whose reader closed it, which is why the console failed:
// its write end then polls as an error.
bool ReaderLeft() {
  pollfd output{STDOUT_FILENO, POLLOUT, 0};
  return poll(&output, 1, 0) == 1 && (output.revents & POLLERR);
}

void FrontDoorMain(std::ostream& hints, const WindowSystemNames& windowSystem) {
  const std::vector<std::string> arguments = ArgumentWords();
  switch (CommandOf(arguments)) {
    case FrontCommand::Help:
      WriteHelp();
      EndProgram(0);
    case FrontCommand::Version:
      WriteVersion();
      EndProgram(0);
    case FrontCommand::Check:
      EndProgram(CheckCollection({arguments.begin() + 1, arguments.end()}, hints));
    case FrontCommand::Usage:
    case FrontCommand::Viewer:
      break;
  }
  // Read once, here: which reading it is decides the hints. A list of files is what its names
  // say: the traps of the DOS form do not apply to it.
  ResetViewerGlobals();
  ReadCommandLine();
  if (ListGiven) {
    WriteListOptionHints(arguments, hints);
  } else {
    WriteArgumentHints(arguments, "tarvenox", hints);
    WritePaletteHint(hints);
  }
  HintAtFirstPhoto(hints);
  try {
    ViewCommandLine();
  } catch (const ProgramEnd&) {
    // The viewer ends every run through here; one that found nothing to show has said
    // "No matching files." and left no match in its search.
    if (!FilePattern.empty() && Search.matches.empty()) {
      WriteNoMatchHint(FilePattern, "tarvenox --check", hints);
    }
    if (FoundNoScreen()) WriteNoWindowHint(windowSystem, arguments, hints);
    throw;
  }
}

}  // namespace

RunEnd RunFrontDoor(RunSetup setup, std::ostream& hints, WindowSystemNames windowSystem) {
  const FrontCommand command = CommandOf(setup.arguments);
  std::ostream* console = setup.console;
  RunEnd end =
      RunProgram(std::move(setup), [&hints, &windowSystem] { FrontDoorMain(hints, windowSystem); });
  // The front door's own reports are its output: one that a file or device refused is a
  // failure, as with any Linux program; a reader that has gone (`| head`) took what it
  // wanted. The viewer's screen text is DOS's, which never fails.
  const bool report = command == FrontCommand::Help || command == FrontCommand::Version ||
                      command == FrontCommand::Check;
  if (report && console && !console->flush() && end.status == 0 && !ReaderLeft()) {
    hints << "tarvenox: standard output cannot be written\n";
    end.status = 1;
  }
  return end;
}
