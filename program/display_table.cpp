/*
 * Turns an environment into an ordered list of rows, and that list into a chain of displays in
 * which a later one is made only when the one before it cannot show a screen. The rows travel as
 * pointers into the caller's table, and the chain keeps them for later, so the table must outlive
 * the display.
 */
#include "program/display_table.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/host/terminal/terminal_at_hand.h"
#include "program/fallback_display.h"

namespace {

// Longer than any list of the table's names; a longer value names nothing.
constexpr std::size_t MaxBackendListBytes = 256;

// An unset variable reads as empty, since a string_view must not be built from a null pointer.
std::string_view Variable(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

const DisplayRow* RowNamed(std::span<const DisplayRow> table, std::string_view name) {
  for (const DisplayRow& row : table) {
    if (row.name == name) return &row;
  }
  return nullptr;
}

// The rest of `rows` from `first` on: the first one made now, the others only when it cannot
// show a screen.
std::unique_ptr<Display> MakeFrom(std::vector<const DisplayRow*> rows, std::size_t first,
                                  const DisplayEnvironment& environment) {
  if (first >= rows.size()) return nullptr;
  std::unique_ptr<Display> display = rows[first]->make(environment);
  if (first + 1 == rows.size()) return display;
  return std::make_unique<FallbackDisplay>(std::move(display),
                                           [rows = std::move(rows), first, environment] {
                                             return MakeFrom(rows, first + 1, environment);
                                           });
}

}  // namespace

std::vector<const DisplayRow*> DisplaysNamed(std::span<const DisplayRow> table,
                                             const DisplayEnvironment& environment) {
  std::vector<const DisplayRow*> rows;
  std::string_view list = environment.backend;
  if (list.size() <= MaxBackendListBytes) {
    while (!list.empty()) {
      // Without a comma, find gives npos, which is cut to the list's length so that the last name
      // is taken whole. Names must match exactly: "sdl,x11,sdl" gives sdl and x11, while "x11,
      // sdl" gives x11 alone because of the blank.
      const std::size_t comma = std::min(list.find(','), list.size());
      const DisplayRow* row = RowNamed(table, list.substr(0, comma));
      if (row && std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
      list.remove_prefix(std::min(comma + 1, list.size()));
    }
  }
  return rows;
}

std::vector<const DisplayRow*> DisplaysToTry(std::span<const DisplayRow> table,
                                             const DisplayEnvironment& environment) {
  std::vector<const DisplayRow*> rows = DisplaysNamed(table, environment);
  // A list of unknown names alone counts as no list, so a misspelt value still leads to the rows
  // that serve.
  if (!rows.empty()) return rows;
  for (const DisplayRow& row : table) {
    if (row.serves(environment)) rows.push_back(&row);
  }
  return rows;
}

std::unique_ptr<Display> ChooseDisplay(std::span<const DisplayRow> table,
                                       const DisplayEnvironment& environment) {
  std::vector<const DisplayRow*> rows = DisplaysToTry(table, environment);
  // The first row is made here and now; the others already hang in the chain, so the outer display
  // needs no maker. Otherwise even the first row waits in the maker, which holds its own copy of
  // the environment.
  if (environment.screenLikely) {
    return std::make_unique<FallbackDisplay>(MakeFrom(std::move(rows), 0, environment), nullptr);
  }
  return std::make_unique<FallbackDisplay>(
      nullptr, [rows = std::move(rows), environment] { return MakeFrom(rows, 0, environment); });
}

WindowSystemNames WindowSystemNamesOf(std::span<const DisplayRow> table,
                                      const DisplayEnvironment& environment) {
  WindowSystemNames names{std::string(environment.display), std::string(environment.waylandDisplay),
                          std::string(environment.backend)};
  for (const DisplayRow& row : table) names.displays.push_back({row.name, row.alone});
  for (const DisplayRow* row : DisplaysNamed(table, environment)) names.named.push_back(row->name);
  return names;
}

DisplayEnvironment EnvironmentOfProcess(bool screenLikely) {
  DisplayEnvironment environment;
  environment.display = Variable("DISPLAY");
  environment.waylandDisplay = Variable("WAYLAND_DISPLAY");
  environment.backend = Variable("TARVENOX_BACKEND");
  environment.terminal = TerminalAtHand();
  environment.screenLikely = screenLikely;
  return environment;
}
