#include "companions/common/stop_cleanup.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "companions/common/failure.h"

namespace {

// Two outputs with their temporary files for each of up to MaxWorkers converting at once, and
// a staging directory with two files in it. Untouched, the table costs no memory.
constexpr int MaxPaths = 2 * MaxWorkers + 8;
constexpr std::size_t MaxPathBytes = 4096;
enum SlotState : int { Free, Claimed, File, Directory };
char paths[MaxPaths][MaxPathBytes];
std::atomic<int> states[MaxPaths];

// The held sections of all threads, and whether a handler has begun to remove the files: a
// thread that holds signals for a pair of renames finishes them before the files go, and one
// that would begin such a section once they are going waits for the end instead.
std::atomic<int> heldSections{0};
std::atomic<bool> stopping{false};
std::atomic<void (*)(int)> lastWords{nullptr};
thread_local int heldHere = 0;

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

// Only nanosleep, unlink, rmdir, sigaction and raise: all async-signal-safe. Files first, so
// that the directories they are in are empty by then.
extern "C" void RemoveAndStop(int signal) {
  const int savedErrno = errno;
  stopping.store(true);
  // Another thread between two renames ends them first, however long a loaded disk keeps it
  // there: going on without it would cut its pair apart, or leave the file it is making. A
  // held section takes no lock and allocates nothing, so it cannot wait for this thread; a
  // fault inside this thread's own section is not waited for.
  while (heldSections.load() > heldHere) {
    const struct timespec millisecond { 0, 1000000 };
    nanosleep(&millisecond, nullptr);
  }
  for (int i = 0; i < MaxPaths; ++i) {
    if (states[i].load(std::memory_order_acquire) == File) unlink(paths[i]);
  }
  for (int i = 0; i < MaxPaths; ++i) {
    if (states[i].load(std::memory_order_acquire) == Directory) rmdir(paths[i]);
  }
  if (void (*say)(int) = lastWords.load()) say(signal);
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

void SayOnStop(void (*say)(int signal)) {
  InstallOnce();
  lastWords.store(say);
}

StopsHeld::StopsHeld() {
  const sigset_t handled = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, &before_);
  heldSections.fetch_add(1);
  ++heldHere;
  if (stopping.load()) {
    // Another thread is removing the files and ending the process: nothing more is begun.
    --heldHere;
    heldSections.fetch_sub(1);
    for (;;) pause();
  }
}

StopsHeld::~StopsHeld() {
  --heldHere;
  heldSections.fetch_sub(1);
  pthread_sigmask(SIG_SETMASK, &before_, nullptr);
}
