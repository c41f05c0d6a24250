// The program's standard error for its own words, on a duplicate of descriptor 2 taken at the
// start: while the X11 display connects, it points descriptor 2 itself at a pipe to keep what
// libxcb writes there (x11_connection.cpp), and a hint the front door writes meanwhile must
// still reach the user.
#pragma once

#include <ostream>
#include <streambuf>

class ErrorStreamBuffer : public std::streambuf {
 public:
  // Falls back to descriptor 2 itself when it cannot be duplicated.
  ErrorStreamBuffer();
  ~ErrorStreamBuffer() override;
  ErrorStreamBuffer(const ErrorStreamBuffer&) = delete;
  ErrorStreamBuffer& operator=(const ErrorStreamBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;

 private:
  int descriptor_;
};

// Unbuffered, as std::cerr is: each write goes out at once.
class ErrorStream : public std::ostream {
 public:
  ErrorStream() : std::ostream(&buffer_) {}

 private:
  ErrorStreamBuffer buffer_;
};
