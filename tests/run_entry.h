// Running one small entry function as the whole program, so that a test of the platform
// services has the console, the exit routine and the program end of a real run.
#pragma once

#include <sstream>

#include "platform/host.h"
#include "tests/test_support.h"

inline RunResult RunEntry(HeadlessDisplay& display, void (*entry)()) {
  std::ostringstream console;
  Host host;
  host.display = &display;
  host.console = &console;
  RunResult result;
  result.status = RunProgram(host, entry);
  result.console = console.str();
  return result;
}
