#include "platform/machine/host_process.h"

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "platform/host/display_loss.h"
#include "platform/host/forced_end.h"
#include "platform/machine/run.h"

namespace {

std::atomic<int> breakSignals{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Read before any signal is handled, so that the handlers only read a number.
long graceMs = BreakGraceMs;

long GraceFromEnvironment() {
  const char* asked = std::getenv("TARVENOX_BREAK_GRACE_MS");
  if (!asked) return BreakGraceMs;
  char* end = nullptr;
  const long ms = std::strtol(asked, &end, 10);
  return end != asked && *end == '\0' && ms >= 1 && ms <= 86'400'000 ? ms : BreakGraceMs;
}

void ReopenClosedStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor, which is this one: those below it are open by now.
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened > descriptor) {
      dup2(opened, descriptor);
      close(opened);
    }
  }
}

[[noreturn]] void EndAtOnce() {
  RunForcedEndUndo();
  _exit(ForcedEndStatus());
}

// A break always ends the run, so a process still here a grace after the signal is stuck: where
// it cannot look for the break, or on its way out, in a display that no longer answers (a
// stopped or grabbed X server holding the window's destruction).
void OnGraceOver(int) {
  EndAtOnce();
}

// Arms the grace once: a later way out keeps the first one's deadline.
void ArmGrace() {
  static std::atomic<bool> armed{false};
  if (armed.exchange(true)) return;
  itimerval grace{};
  grace.it_value.tv_sec = graceMs / 1000;
  grace.it_value.tv_usec = graceMs % 1000 * 1000;
  setitimer(ITIMER_REAL, &grace, nullptr);
}

void OnBreakSignal(int) {
  if (breakSignals.fetch_add(1, std::memory_order_relaxed) > 0) EndAtOnce();
  RequestProcessBreak();
  ArmGrace();
}

void Handle(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Library code below the program (the window system's) is spared calls cut short.
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// The window system went away in the middle of a display call: the run ends from there, its
// exit routine run, and the process with the run's status. Should the display be lost again
// on the way (the routine using it), the process ends at once.
[[noreturn]] void EndForLostDisplayInPlace() {
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) EndAtOnce();
  ArmGrace();
  const int status = EndRunInPlace();
  std::fflush(nullptr);
  _exit(status);
}

}  // namespace

void TakeBreakSignals() {
  Handle(SIGPIPE, SIG_IGN);
  Handle(SIGALRM, OnGraceOver);
  // The signals that end a process by default and that a user or a session manager sends to
  // stop it: each ends the run as Ctrl-Break does, through the exit routine.
  sigset_t taken;
  sigemptyset(&taken);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2}) {
    Handle(signal, OnBreakSignal);
    sigaddset(&taken, signal);
  }
  // A launcher may leave them blocked (the mask outlives an exec); one sent meanwhile is
  // pending and is taken here.
  sigprocmask(SIG_UNBLOCK, &taken, nullptr);
}

void GuardHostProcess() {
  ReopenClosedStandardDescriptors();
  graceMs = GraceFromEnvironment();
  TakeBreakSignals();
  SetDisplayLostAction(EndForLostDisplayInPlace);
  // A break the display reported (its close button, its window destroyed) has the same grace.
  SetEndGrace(ArmGrace);
}
