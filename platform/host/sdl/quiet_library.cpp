/*
 * Points descriptor 2 at /dev/null for an object's lifetime, then puts it back.
 */
#include "platform/host/sdl/quiet_library.h"

#include <fcntl.h>
#include <unistd.h>

QuietLibrary::QuietLibrary() {
  const int nothing = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nothing < 0) return;
  // Numbered 3 or above, so the copy never occupies a standard descriptor.
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (saved_ >= 0 && dup2(nothing, STDERR_FILENO) < 0) {
    close(saved_);
    saved_ = -1;
  }
  close(nothing);
}

QuietLibrary::~QuietLibrary() {
  if (saved_ < 0) return;
  dup2(saved_, STDERR_FILENO);
  close(saved_);
}
