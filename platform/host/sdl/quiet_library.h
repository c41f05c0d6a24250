// What SDL and the libraries under it (libwayland, libEGL, Mesa's loader) write on the standard
// error while the window system starts, kept from the user: the program says in its own words
// what failed. The program's own words go out on a duplicate of descriptor 2 taken at its start,
// so they pass meanwhile.
#pragma once

class QuietLibrary {
 public:
  QuietLibrary();
  ~QuietLibrary();
  QuietLibrary(const QuietLibrary&) = delete;
  QuietLibrary& operator=(const QuietLibrary&) = delete;

 private:
  int saved_ = -1;  // descriptor 2 as it was, or -1 when it is left alone
};
