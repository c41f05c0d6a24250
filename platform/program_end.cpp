#include "platform/program_end.h"

#include <utility>

#include "platform/host.h"
#include "platform/system.h"

namespace {
ExitRoutine exitRoutine = nullptr;
}

void ResetProgramEnd() {
  exitRoutine = nullptr;
}

void SetExitRoutine(ExitRoutine routine) {
  exitRoutine = routine;
}

void EndProgram(int status) {
  if (std::ostream* console = CurrentHost().console) console->flush();
  // The slot is emptied before the routine runs, so an EndProgram inside it finds no routine
  // and ends the program at once with its own status.
  if (ExitRoutine routine = std::exchange(exitRoutine, nullptr)) routine();
  throw ProgramEnd{status};
}
