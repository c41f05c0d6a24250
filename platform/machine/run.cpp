#include "platform/machine/run.h"

#include <unistd.h>

#include <atomic>
#include <new>
#include <utility>

#include "platform/adapter/adapter.h"

namespace {
// The running machine; a signal handler reads it, so it is an atomic pointer.
std::atomic<Machine*> running{nullptr};
static_assert(std::atomic<Machine*>::is_always_lock_free);
// The status the last run ended with.
std::atomic<int> endedStatus{BreakStatus};
// A break from a signal taken before the run began, for the run to find.
std::atomic<bool> breakBeforeRun{false};
static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);

// What a run leaves behind when it ends: no window, and its console text written out.
void CloseRun(Machine& machine) {
  if (machine.adapter.active) {
    machine.adapter.active = false;
    machine.display().CloseScreen();
  }
  if (machine.setup.console) machine.setup.console->flush();
}
}  // namespace

HeldDescriptor::~HeldDescriptor() {
  if (fd >= 0) close(fd);
}

void HeldDescriptor::Hold(int descriptor) {
  if (fd >= 0) close(fd);
  fd = descriptor;
}

Machine& TheMachine() {
  return *running.load(std::memory_order_relaxed);
}

Machine* RunningMachine() {
  return running.load(std::memory_order_relaxed);
}

FrameView ShownFrameOf(const Adapter& adapter) {
  return FrameView{adapter.frame.indices, adapter.frame.width, adapter.frame.height,
                   ShownColours(adapter)};
}

namespace {
std::atomic<void (*)()> endGrace{nullptr};
}  // namespace

void SetEndGrace(void (*start)()) {
  endGrace.store(start);
}

void StartEndGrace() {
  if (void (*start)() = endGrace.load()) start();
}

void RequestBreak() {
  if (Machine* machine = running.load(std::memory_order_relaxed)) {
    machine->breakRequested.store(true, std::memory_order_relaxed);
    // The key wait sleeps until something comes; the flag alone would not wake it.
    if (Display* display = machine->setup.display) display->WakeFromSignal();
  }
}

void RequestProcessBreak() {
  // Kept before the running machine is looked at: either the run that begins meanwhile finds it
  // or this call finds the run.
  if (!running.load()) breakBeforeRun.store(true);
  RequestBreak();
}

int ForcedEndStatus() {
  Machine* machine = running.load(std::memory_order_relaxed);
  if (!machine) return endedStatus.load(std::memory_order_relaxed);
  return machine->exitRoutineInstalled.load(std::memory_order_relaxed) ? 0 : BreakStatus;
}

int EndRunInPlace() {
  Machine* machine = running.load(std::memory_order_relaxed);
  if (!machine) return endedStatus.load(std::memory_order_relaxed);
  int status = ForcedEndStatus();
  // The routine's own end stops here, never in the caller's frames.
  try {
    EndRun(status);
  } catch (const ProgramEnd& end) {
    status = end.status;
  } catch (...) {
  }
  CloseRun(*machine);
  endedStatus.store(status, std::memory_order_relaxed);
  return status;
}

void EndRun(int status) {
  Machine& machine = TheMachine();
  if (std::ostream* console = machine.setup.console) console->flush();
  // The slot is emptied before the routine runs, so an EndRun inside it finds no routine and
  // ends the run at once with its own status.
  if (ExitRoutineSlot routine = std::exchange(machine.exitRoutine, nullptr)) routine();
  throw ProgramEnd{status};
}

RunEnd RunProgram(RunSetup setup, const std::function<void()>& entry) {
  Machine machine(std::move(setup));
  Machine* outer = running.exchange(&machine);
  if (breakBeforeRun.exchange(false)) machine.breakRequested.store(true);
  RunEnd result;
  try {
    entry();
  } catch (const ProgramEnd& end) {
    result.status = end.status;
  } catch (const std::bad_alloc&) {
    // Exhausted memory ends the program like a refused memory block: through the exit routine.
    try {
      EndRun(OutOfMemoryStatus);
    } catch (const ProgramEnd& end) {
      result.status = end.status;
    }
  }
  // A run that ended before its exit routine could leave graphics still leaves no window.
  CloseRun(machine);
  endedStatus.store(result.status, std::memory_order_relaxed);
  running.store(outer);
  result.adapter = std::move(machine.adapter);
  return result;
}
