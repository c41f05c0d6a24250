// Running the program on a host. The whole program runs inside RunProgram on a fresh machine,
// so a test can run it in-process many times.
#pragma once

#include <functional>

#include "platform/machine/machine.h"

struct RunEnd {
  int status = 0;
  // The adapter as the run left it (the last screen, the registers).
  Adapter adapter;
};

// Builds a fresh machine for `setup`, runs `entry` on it and returns the status the program
// ended with.
RunEnd RunProgram(RunSetup setup, const std::function<void()>& entry);

// How a run ends: EndRun unwinds to RunProgram with the status.
struct ProgramEnd {
  int status;
};
// Takes the exit routine out of its slot and runs it (an EndRun inside it ends the run at once
// with its own status), then ends the run with `status`. The console is flushed first.
[[noreturn]] void EndRun(int status);
// The status of a run that ran out of memory (the runtime's heap overflow).
constexpr int OutOfMemoryStatus = 203;
// The status of a break before the exit routine is installed.
constexpr int BreakStatus = 255;

// Marks a break (Ctrl-C, SIGINT, SIGTERM) from outside the display; async-signal-safe, and
// nothing when no program runs.
void RequestBreak();
// The same for the process's one run, from a signal: before the run has begun, the break is
// kept for it, so that a signal taken at the process's start still ends the run as a break.
void RequestProcessBreak();

// A way out has begun (a break noticed, the window system lost): the process it runs in may
// bound how long the rest takes (platform/machine/host_process.h sets what does it). Nothing
// when nothing is set, as in tests that run the program in-process. Async-signal-safe.
void StartEndGrace();
void SetEndGrace(void (*start)());

// The status of the run ended at once, where no exit routine can run (a signal handler): 0 once
// the program has installed its exit routine, as every way out has then, and 255, a break's,
// before. Outside a run, the status the last run ended with. Async-signal-safe.
int ForcedEndStatus();

// Ends the run where it stands, for code that cannot unwind to RunProgram (a window system's
// callback deep in its own library): runs the exit routine as EndRun would, with
// ForcedEndStatus() as the status, closes a screen still open and flushes the console, then
// returns the status the run ended with, for the caller to end the process with. Outside a run,
// the status the last run ended with.
int EndRunInPlace();
