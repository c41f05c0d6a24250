// How every display connects to a busy window system: a loaded X server's listening socket
// refuses new connections for a moment (EAGAIN, its queue of connections full), and a signal
// can cut a connect short (EINTR). A connection failed so is tried again a few times, the wait
// doubling; nothing else passes on a second try (no server, a refused authorization).
#pragma once

#include <cerrno>
#include <chrono>

constexpr int BusyServerAttempts = 5;

// The wait after failed attempt `attempt` (counted from 1): 10, 20, 40, 80 ms.
inline std::chrono::milliseconds BusyServerWait(int attempt) {
  return std::chrono::milliseconds(10 << (attempt - 1));
}

// Whether a connection that failed with `error` may be had on another attempt.
inline bool ConnectFailurePasses(int error) {
  return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}
