// Running the program on a host: which display and console it uses, and its arguments. The
// whole program runs inside RunProgram, so a test can run it in-process many times.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/display.h"

struct Host {
  std::vector<std::string> arguments;  // without the program name
  Display* display = nullptr;
  std::ostream* console = nullptr;  // text written while graphics is inactive
};

// Resets every platform state, runs `entry` and returns the status the program ended with.
int RunProgram(const Host& host, void (*entry)());

// A whole run on `display` whose console text is kept, for tests, tools and benchmarks.
struct CapturedRun {
  int status = 0;
  std::string console;
};
CapturedRun RunCapturingConsole(Display& display, std::vector<std::string> arguments,
                                void (*entry)());

// The host of the running program.
Host& CurrentHost();

// Marks a break (Ctrl-C, SIGINT, SIGTERM) from outside the display; async-signal-safe.
void RequestBreak();
// True once for each break requested since the last call.
bool TakeRequestedBreak();
