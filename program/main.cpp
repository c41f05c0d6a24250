#include <iostream>
#include <memory>

#include "front/front_door.h"
#include "platform/machine/host_process.h"
#include "platform/machine/run.h"
#include "program/display_table.h"
#include "program/displays.h"
#include "program/error_stream.h"

namespace {

void TakeBreakSignalsAtStart(int, char**, char**) {
  TakeBreakSignals();
}

// Run by the dynamic loader before any library's initialiser and before main: a signal sent as
// the program starts is a break from its first instruction on, never the end by the signal.
[[gnu::used,
  gnu::section(".preinit_array")]] void (*const takeBreakSignals)(int, char**,
                                                                  char**) = TakeBreakSignalsAtStart;

}  // namespace

int main(int argc, char** argv) {
  // First, so that neither the display's wake-up pipe nor its connection takes a closed
  // standard descriptor.
  GuardHostProcess();
  // Before the display, whose connect holds descriptor 2 for a moment.
  ErrorStream errors;
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  const DisplayEnvironment environment =
      EnvironmentOfProcess(CommandOf(setup.arguments) == FrontCommand::Viewer);
  const std::unique_ptr<Display> display = ChooseDisplay(ProgramDisplays(), environment);
  setup.display = display.get();
  setup.console = &std::cout;
  return RunFrontDoor(std::move(setup), errors, WindowSystemNamesOf(ProgramDisplays(), environment))
      .status;
}
