#include "companions/common/stop_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "companions/common/failure.h"

namespace {

// Two outputs with their temporary files, and a staging directory with two files in it.
constexpr int MaxPaths = 16;
constexpr std::size_t MaxPathBytes = 4096;
enum SlotState : int { Free, Claimed, File, Directory };
char paths[MaxPaths][MaxPathBytes];
std::atomic<int> states[MaxPaths];

// Every signal whose default action ends the process; the real-time ones are added at run
// time, their numbers being the C library's.
constexpr int FixedSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT,
                                SIGBUS,  SIGFPE,  SIGUSR1,   SIGSEGV, SIGUSR2, SIGPIPE,
                                SIGALRM, SIGTERM, SIGSTKFLT, SIGXCPU, SIGXFSZ, SIGVTALRM,
                                SIGPROF, SIGIO,   SIGPWR,    SIGSYS};

sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int signal : FixedSignals) sigaddset(&set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
  return set;
}

// Only unlink, rmdir, sigaction and raise: all async-signal-safe. Files first, so that the
// directories they are in are empty by then.
extern "C" void RemoveAndStop(int signal) {
  const int savedErrno = errno;
  for (int i = 0; i < MaxPaths; ++i) {
    if (states[i].load(std::memory_order_acquire) == File) unlink(paths[i]);
  }
  for (int i = 0; i < MaxPaths; ++i) {
    if (states[i].load(std::memory_order_acquire) == Directory) rmdir(paths[i]);
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  errno = savedErrno;
  // Held until the handler returns, then taken with the default action: the process ends as
  // the signal would have ended it (and a fault is met again at once).
  raise(signal);
}

// A signal its starter made the process ignore stays ignored, and one that another handler
// already takes (a sanitizer's) is left to it.
void InstallOnce() {
  static const bool installed = [] {
    struct sigaction action {};
    action.sa_handler = RemoveAndStop;
    action.sa_mask = HandledSignals();
    for (int signal = 1; signal < NSIG; ++signal) {
      if (!sigismember(&action.sa_mask, signal)) continue;
      struct sigaction current {};
      if (sigaction(signal, nullptr, &current) != 0) continue;
      if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_DFL) {
        sigaction(signal, &action, nullptr);
      }
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

RemovalOnStop::RemovalOnStop(const std::string& path, Kind kind) : slot_(-1) {
  InstallOnce();
  if (path.size() >= MaxPathBytes) throw Failure(path + ": the name is too long");
  for (int i = 0; i < MaxPaths; ++i) {
    int expected = Free;
    if (states[i].compare_exchange_strong(expected, Claimed)) {
      std::memcpy(paths[i], path.c_str(), path.size() + 1);
      states[i].store(kind == Kind::File ? File : Directory, std::memory_order_release);
      slot_ = i;
      return;
    }
  }
  throw Failure(path + ": too many files in the making");
}

RemovalOnStop::~RemovalOnStop() {
  states[slot_].store(Free, std::memory_order_release);
}

StopsHeld::StopsHeld() {
  const sigset_t handled = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, &before_);
}

StopsHeld::~StopsHeld() {
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
