// A wake-up that a signal handler can give a thread asleep in poll(): a pipe whose read end is
// in the poll set and whose write end the handler writes one byte to. Nothing polls on a timer
// in the meantime, so a waiting program never wakes by itself.
#pragma once

class WakePipe {
 public:
  WakePipe();
  ~WakePipe();
  WakePipe(const WakePipe&) = delete;
  WakePipe& operator=(const WakePipe&) = delete;

  // Async-signal-safe: only write(2), and errno is left as it was. A wake given while no one
  // waits makes the next wait return at once.
  void Wake() const;
  // The descriptor to poll for reading (-1 when no pipe could be made).
  int ReadEnd() const { return readEnd_; }
  // Takes every wake given so far.
  void Drain() const;

 private:
  int readEnd_ = -1;
  int writeEnd_ = -1;
};
