#include "platform/host/wake_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

WakePipe::WakePipe() {
  int ends[2];
  // Non-blocking on both ends: a full pipe already holds a wake, and a drain stops when empty.
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
  }
}

WakePipe::~WakePipe() {
  if (readEnd_ >= 0) close(readEnd_);
  if (writeEnd_ >= 0) close(writeEnd_);
}

void WakePipe::Wake() const {
  if (writeEnd_ < 0) return;
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(writeEnd_, &byte, 1);
  errno = saved;
}

void WakePipe::Drain() const {
  if (readEnd_ < 0) return;
  char bytes[64];
  while (read(readEnd_, bytes, sizeof bytes) > 0) {
  }
}
