// Running one small entry function as the whole program, so that a test of the platform
// services has the console, the exit routine and the program end of a real run.
#pragma once

#include "platform/host.h"
#include "tests/test_support.h"

inline RunResult RunEntry(HeadlessDisplay& display, void (*entry)()) {
  return RunCapturingConsole(display, {}, entry);
}
