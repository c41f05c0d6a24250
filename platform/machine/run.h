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

// Marks a break (Ctrl-C, SIGINT, SIGTERM) from outside the display; async-signal-safe, and
// nothing when no program runs.
void RequestBreak();
