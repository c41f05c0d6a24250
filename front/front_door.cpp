#include "front/front_door.h"

#include <string>
#include <vector>

#include "front/collection_check.h"
#include "front/help.h"
#include "front/shell_hints.h"
#include "platform/dos/arguments.h"
#include "platform/system.h"
#include "viewer/viewer.h"

namespace {

void FrontDoorMain(std::ostream& hints) {
  const std::vector<std::string> arguments = ArgumentWords();
  const std::string first = arguments.empty() ? std::string() : arguments.front();
  if (first == "--help" || first == "-h" || first == "/?") {
    WriteHelp();
    EndProgram(0);
  }
  if (first == "--version" || first == "-V") {
    WriteVersion();
    EndProgram(0);
  }
  if (first == "--check") {
    EndProgram(CheckCollection({arguments.begin() + 1, arguments.end()}, hints));
  }
  WriteArgumentHints(arguments, "tarvenox", hints);
  try {
    ViewerMain();
  } catch (const ProgramEnd&) {
    // The viewer ends every run through here; one that found nothing to show has said
    // "No matching files." and left no match in its search.
    if (!FilePattern.empty() && Search.matches.empty()) {
      WriteNoMatchHint(FilePattern, "tarvenox --check", hints);
    }
    throw;
  }
}

}  // namespace

RunEnd RunFrontDoor(RunSetup setup, std::ostream& hints) {
  return RunProgram(std::move(setup), [&hints] { FrontDoorMain(hints); });
}
