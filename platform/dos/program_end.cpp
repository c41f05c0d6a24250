// The exit routine and the end of the program, kept by the machine for the run.
#include "platform/machine/run.h"
#include "platform/system.h"

void SetExitRoutine(ExitRoutine routine) {
  Machine& machine = TheMachine();
  machine.exitRoutine = routine;
  machine.exitRoutineInstalled.store(routine != nullptr, std::memory_order_relaxed);
}

void EndProgram(int status) {
  EndRun(status);
}
