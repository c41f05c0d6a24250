/*
 * Runs an entry function as a whole program and turns the way it ends into a status. RunProgram
 * installs the host and resets the shared state before the entry, which then reaches the host
 * through CurrentHost.
 */
#include "platform/host.h"

#include <atomic>
#include <new>
#include <sstream>

#include "platform/adapter_state.h"
#include "platform/console_state.h"
#include "platform/graphics.h"
#include "platform/keyboard_state.h"
#include "platform/program_end.h"
#include "platform/system.h"

namespace {
Host currentHost;
std::atomic<bool> breakRequested{false};
// RequestBreak may run inside a signal handler, where an atomic that takes a lock could deadlock.
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace

Host& CurrentHost() {
  return currentHost;
}

void RequestBreak() {
  breakRequested.store(true, std::memory_order_relaxed);
}

bool TakeRequestedBreak() {
  // Reading and clearing are one step, so a request arriving in between is not lost; several
  // requests before a call count as one.
  return breakRequested.exchange(false, std::memory_order_relaxed);
}

int RunProgram(const Host& host, void (*entry)()) {
  currentHost = host;
  breakRequested = false;
  ResetProgramEnd();
  ResetConsole();
  ResetKeyboard();
  TheAdapter() = Adapter{};
  int status = 0;
  try {
    entry();
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (const std::bad_alloc&) {
    // Exhausted memory ends the program like a refused memory block: through the exit routine.
    try {
      // EndProgram throws ProgramEnd, and the handler above does not cover exceptions thrown from
      // this one, hence the inner try.
      EndProgram(HeapOverflow);
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  }
  // A run that ended before its exit routine could leave graphics still leaves no window.
  if (TheAdapter().active) {
    TheAdapter().active = false;
    host.display->CloseScreen();
  }
  if (host.console) host.console->flush();
  return status;
}

CapturedRun RunCapturingConsole(Display& display, std::vector<std::string> arguments,
                                void (*entry)()) {
  std::ostringstream console;
  Host host;
  host.arguments = std::move(arguments);
  host.display = &display;
  host.console = &console;
  CapturedRun run;
  run.status = RunProgram(host, entry);
  run.console = console.str();
  return run;
}
