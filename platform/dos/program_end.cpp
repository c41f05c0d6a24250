// The exit routine and the end of the program, kept by the machine for the run.
#include "platform/machine/run.h"
#include "platform/system.h"

void SetExitRoutine(ExitRoutine routine) {
  TheMachine().exitRoutine = routine;
}

void EndProgram(int status) {
  EndRun(status);
}
