// Whether this process has a terminal to draw in, asked before the terminal display (a module)
// is loaded: standard output is one.
#pragma once

#include <unistd.h>

inline bool TerminalAtHand() {
  return isatty(STDOUT_FILENO) == 1;
}
