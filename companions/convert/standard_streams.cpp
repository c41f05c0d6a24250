#include "companions/convert/standard_streams.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"

std::vector<std::uint8_t> ReadStandardInput(std::size_t limit) {
  std::vector<std::uint8_t> bytes;
  std::size_t used = 0;
  for (;;) {
    // One byte past the limit tells a file of exactly the limit from a longer one.
    if (bytes.size() - used < 65536) {
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(bytes.size() * 2, 1 << 20)));
    }
    if (used == bytes.size()) {
      throw Failure("standard input: more than " + std::to_string(limit) +
                    " bytes, too much to hold for converting");
    }
    const ssize_t got = read(STDIN_FILENO, bytes.data() + used, bytes.size() - used);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure("standard input: " + ErrnoText(errno));
    if (got == 0) break;
    used += static_cast<std::size_t>(got);
  }
  bytes.resize(used);
  return bytes;
}

void WriteStandardOutput(std::span<const std::uint8_t> bytes) {
  // A pipe whose reader has gone is a failure like any other, not a SIGPIPE that ends the
  // program with no word: the signal is held and taken back.
  sigset_t pipe;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  sigset_t before;
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  std::size_t done = 0;
  int error = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      error = wrote < 0 ? errno : EIO;
      break;
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (error == EPIPE) {
    const struct timespec now { 0, 0 };
    sigtimedwait(&pipe, nullptr, &now);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (error) throw Failure("standard output: " + ErrnoText(error), FailureKind::Output);
}
