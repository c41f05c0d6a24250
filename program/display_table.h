// The displays the program can show its screen on, as one table: each row a name, whether it
// can serve in an environment, and how it is made. The choice is a function of the
// environment alone, so that a test can ask it for any.
#pragma once

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "front/front_door.h"
#include "platform/host/display.h"

// What the choice looks at, read from the process once (EnvironmentOfProcess).
struct DisplayEnvironment {
  std::string_view display;         // DISPLAY: an X server
  std::string_view waylandDisplay;  // WAYLAND_DISPLAY: a Wayland compositor
  std::string_view backend;         // TARVENOX_BACKEND: one row's name, or a comma list
  bool terminal = false;            // standard output is a terminal
  // The command line will show pictures: the first display starts connecting at once, while
  // the viewer reads its arguments and searches; otherwise nothing is made until asked for.
  bool screenLikely = false;
};

struct DisplayRow {
  std::string_view name;
  // Whether the row is worth trying here when TARVENOX_BACKEND names none.
  bool (*serves)(const DisplayEnvironment& environment);
  // Null when the display cannot be had at all (a module that does not load).
  std::unique_ptr<Display> (*make)(const DisplayEnvironment& environment);
  // What TARVENOX_BACKEND naming this row alone does, for the hint of a run with no screen.
  std::string_view alone = {};
};

// What the choice looked at and the rows TARVENOX_BACKEND can name, for the front door's hints.
WindowSystemNames WindowSystemNamesOf(std::span<const DisplayRow> table,
                                      const DisplayEnvironment& environment);

// The rows TARVENOX_BACKEND names, in its order, each once; none where it names none.
std::vector<const DisplayRow*> DisplaysNamed(std::span<const DisplayRow> table,
                                             const DisplayEnvironment& environment);

// The rows to try, in order: those named, whether or not they would serve; where none is
// named, every row that serves, in the table's order.
std::vector<const DisplayRow*> DisplaysToTry(std::span<const DisplayRow> table,
                                             const DisplayEnvironment& environment);

// The display the program uses: the first of DisplaysToTry that can show a screen, each
// made only when the one before it cannot. It never fails: with none, it shows no screen.
std::unique_ptr<Display> ChooseDisplay(std::span<const DisplayRow> table,
                                       const DisplayEnvironment& environment);

// The process's environment; its texts live as long as the environment is left unchanged.
DisplayEnvironment EnvironmentOfProcess(bool screenLikely);
