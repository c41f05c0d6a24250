// What a display undoes even when the process ends at once, past every destructor (a second
// break signal, or a break the program could not answer in time): a terminal it holds in raw
// mode on its alternate screen. The undoing runs inside a signal handler, so it may do only
// what is async-signal-safe.
#pragma once

using ForcedEndUndo = void (*)();
// The display's undoing while it holds what needs it; null when it no longer does.
void SetForcedEndUndo(ForcedEndUndo undo);
// Called by the end at once, just before the process goes.
void RunForcedEndUndo();

// In a module, which has its own copy of this: every SetForcedEndUndo handed on to the
// program's (module_interface.h), where the end at once looks.
void HandForcedEndUndoTo(void (*programsSet)(ForcedEndUndo undo));
