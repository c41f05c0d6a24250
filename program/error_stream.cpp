/*
 * Passes text to write() at once: no put area is set, so single characters come through overflow,
 * which hands them to xsputn.
 */
#include "program/error_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

// From 3 up, so the duplicate never takes a closed standard descriptor's number.
ErrorStreamBuffer::ErrorStreamBuffer() : descriptor_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3)) {}

ErrorStreamBuffer::~ErrorStreamBuffer() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::streamsize ErrorStreamBuffer::xsputn(const char* text, std::streamsize count) {
  const int to = descriptor_ >= 0 ? descriptor_ : STDERR_FILENO;
  std::streamsize done = 0;
  while (done < count) {
    const ssize_t wrote = write(to, text + done, static_cast<std::size_t>(count - done));
    // A signal came before any byte went out; the same rest is tried again.
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += wrote;
  }
  return done;
}

ErrorStreamBuffer::int_type ErrorStreamBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char one = traits_type::to_char_type(c);
  return xsputn(&one, 1) == 1 ? c : traits_type::eof();
}
