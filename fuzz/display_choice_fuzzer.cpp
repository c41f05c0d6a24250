// The choice of a display from the environment, as another program sets it: the input is
// DISPLAY, WAYLAND_DISPLAY and TARVENOX_BACKEND separated by zero bytes, and a last byte whose
// low bit says standard output is a terminal. Each row tried is one of the table, each once; a
// name the table has is tried where the list names it; the choice over a table of headless
// displays makes only rows it tried; the hint of a run with no screen stays one line.
#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "front/window_hint.h"
#include "fuzz/fuzz_support.h"
#include "program/display_table.h"
#include "program/displays.h"

namespace {

std::vector<std::string> made;

std::unique_ptr<Display> MakeHeadless(const DisplayEnvironment&) {
  made.emplace_back("headless");
  auto display = std::make_unique<HeadlessDisplay>();
  // Refusing, so that the choice goes on through every row it would try.
  display->canShow = false;
  return display;
}

bool Always(const DisplayEnvironment&) {
  return true;
}

bool WhereTerminal(const DisplayEnvironment& environment) {
  return environment.terminal;
}

constexpr DisplayRow Headless[] = {
    {"one", Always, MakeHeadless},
    {"two", WhereTerminal, MakeHeadless},
};

void CheckRows(std::span<const DisplayRow> table, const DisplayEnvironment& environment) {
  const std::vector<const DisplayRow*> rows = DisplaysToTry(table, environment);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    FUZZ_CHECK(rows[i] >= table.data() && rows[i] < table.data() + table.size());
    FUZZ_CHECK(std::find(rows.begin() + static_cast<std::ptrdiff_t>(i) + 1, rows.end(), rows[i]) ==
               rows.end());
  }
  // A list that names a row of the table by its exact name tries it.
  const std::string_view backend = environment.backend;
  for (const DisplayRow& row : table) {
    const bool listed =
        backend == row.name ||
        (backend.size() < 64 &&
         ("," + std::string(backend) + ",").find("," + std::string(row.name) + ",") !=
             std::string::npos);
    if (listed) FUZZ_CHECK(std::find(rows.begin(), rows.end(), &row) != rows.end());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool terminal = !input.empty() && (input.back() & 1);
  if (!input.empty()) input.remove_suffix(1);
  std::string_view fields[3];
  for (std::string_view& field : fields) {
    const std::size_t end = std::min(input.find('\0'), input.size());
    field = input.substr(0, end);
    input.remove_prefix(std::min(end + 1, input.size()));
  }
  DisplayEnvironment environment;
  environment.display = fields[0];
  environment.waylandDisplay = fields[1];
  environment.backend = fields[2];
  environment.terminal = terminal;

  CheckRows(ProgramDisplays(), environment);
  CheckRows(Headless, environment);
  SdlWindowSystem(environment);

  made.clear();
  const std::size_t tried = DisplaysToTry(Headless, environment).size();
  std::unique_ptr<Display> chosen = ChooseDisplay(Headless, environment);
  FUZZ_CHECK(made.empty());
  FUZZ_CHECK(!chosen->CanShowScreen());
  FUZZ_CHECK(made.size() == tried);

  std::ostringstream hints;
  WriteNoWindowHint(WindowSystemNamesOf(ProgramDisplays(), environment), {"A.IMG"}, hints);
  const std::string hint = hints.str();
  FUZZ_CHECK(!hint.empty() && hint.back() == '\n');
  FUZZ_CHECK(std::count(hint.begin(), hint.end(), '\n') == 1);
  return 0;
}
