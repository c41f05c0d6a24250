// When the window system goes away under a display: its connection broke (the server ended, or
// another client had this one killed) or it refused a request about the window (another client
// destroyed it). The display can then neither go on nor return to its caller: the window
// system's library calls it from deep inside its own code, which cannot be unwound, and would
// otherwise end the process itself with status 1 and a message of its own.
#pragma once

// What ends the program then; it must not return. The program's entry sets it (see
// platform/machine/host_process.h).
using DisplayLostAction = void (*)();
void SetDisplayLostAction(DisplayLostAction action);
// The action set, for a display built apart (a loaded module) that keeps its own copy of this.
DisplayLostAction CurrentDisplayLostAction();

// Called by a backend that has lost its window system, once it has stopped using it: runs the
// action. With none set, or if the action returns, the process ends at once with status 1.
[[noreturn]] void EndForLostDisplay();
