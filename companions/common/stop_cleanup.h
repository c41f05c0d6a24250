// What a companion program has made and not yet finished is removed when a signal that can
// be caught ends it: temporary files, and a directory of its own once its files are gone.
// Each path is registered before the thing it names is made, in a fixed table that the
// signal handler reads without taking a lock or allocating. Threads may make outputs at once:
// the handler, in whichever thread takes the signal, lets the others finish a held section
// first, so that a pair of renames is never cut apart.
#pragma once

#include <csignal>
#include <string>

// Up to this many threads, each making at most two outputs at a time.
constexpr int MaxWorkers = 128;

// One registered path; removed from the table (not from the disk) when destroyed.
class RemovalOnStop {
 public:
  enum class Kind { File, Directory };
  // Throws Failure when the table is full or the path too long for it.
  RemovalOnStop(const std::string& path, Kind kind);
  ~RemovalOnStop();
  RemovalOnStop(const RemovalOnStop&) = delete;
  RemovalOnStop& operator=(const RemovalOnStop&) = delete;

 private:
  int slot_;
};

// What the handler says once the files are gone, just before the process ends by `signal`:
// a function that calls only async-signal-safe functions (write), or nullptr for nothing.
void SayOnStop(void (*say)(int signal));

// Every signal the cleanup handles held back for a few steps that must not be cut apart (a
// file made, a pair of renames); one that arrives meanwhile acts afterwards. A handler taken
// in another thread waits for the section to end, however long: where other threads run, the
// steps inside take no lock, allocate nothing and throw nothing (system calls only).
class StopsHeld {
 public:
  StopsHeld();
  ~StopsHeld();
  StopsHeld(const StopsHeld&) = delete;
  StopsHeld& operator=(const StopsHeld&) = delete;

 private:
  sigset_t before_;
};
