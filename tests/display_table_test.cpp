// Which displays the program tries in each environment, and how the choice makes them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host/headless/headless_display.h"
#include "program/display_table.h"
#include "program/displays.h"

namespace {

// Reduces the chosen rows to their names, keeping the order in which DisplaysToTry gives them, so
// that a comparison with a list checks order and repeats as well as membership.
std::vector<std::string_view> NamesToTry(std::span<const DisplayRow> table,
                                         const DisplayEnvironment& environment) {
  std::vector<std::string_view> names;
  for (const DisplayRow* row : DisplaysToTry(table, environment)) names.push_back(row->name);
  return names;
}

struct Case {
  const char* name;
  DisplayEnvironment environment;
  std::vector<std::string_view> expected;
};

// Leaves screenLikely at its default, since the cases built here look only at which displays are
// tried and not at when one is made.
DisplayEnvironment Environment(std::string_view display, std::string_view wayland,
                               std::string_view backend, bool terminal) {
  DisplayEnvironment environment;
  environment.display = display;
  environment.waylandDisplay = wayland;
  environment.backend = backend;
  environment.terminal = terminal;
  return environment;
}

// An empty backend leaves the choice to the environment, as with ":0" and a terminal giving x11,
// then terminal. A named backend is taken even where nothing seems to serve it. In a list, empty
// entries, repeats and unknown names drop out, so "x11,X11,,x11,sdl," leaves x11, sdl; if no known
// name is left, as with "mir,gl", the environment decides again.
TEST(DisplayTable, TheProgramTriesTheDisplaysThatCanServeInEachEnvironment) {
  const Case cases[] = {
      {"nothing named", Environment("", "", "", false), {"sdl"}},
      {"nothing named, a terminal", Environment("", "", "", true), {"sdl", "terminal"}},
      // SDL would only try the same X server again.
      {"an X server", Environment(":0", "", "", false), {"x11"}},
      {"an X server and a terminal", Environment(":0", "", "", true), {"x11", "terminal"}},
      // The native display first, SDL's where the compositor does not serve it.
      {"Wayland alone", Environment("", "wayland-0", "", false), {"wayland", "sdl"}},
      {"Wayland and an X server",
       Environment(":0", "wayland-0", "", true),
       {"wayland", "x11", "sdl", "terminal"}},
      {"wayland named without a compositor", Environment(":0", "", "wayland", false), {"wayland"}},
      {"x11 named without a server", Environment("", "", "x11", true), {"x11"}},
      {"sdl named beside a server", Environment(":0", "", "sdl", true), {"sdl"}},
      {"terminal named without one", Environment(":0", "", "terminal", false), {"terminal"}},
      {"a list, in its order", Environment(":0", "", "terminal,x11", false), {"terminal", "x11"}},
      {"a list with repeats and strangers",
       Environment("", "", "x11,X11,,x11,sdl,", false),
       {"x11", "sdl"}},
      {"a name in other letters is a stranger", Environment(":0", "", "X11", false), {"x11"}},
      {"only strangers choose themselves",
       Environment("", "", "mir,gl", true),
       {"sdl", "terminal"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NamesToTry(ProgramDisplays(), c.environment), c.expected);
  }
}

// The list grows from 8 characters by 9 at a time and stops at 4103. Repeats alone would reduce it
// to one "terminal"; the expected x11 shows that the whole list is ignored and ":0" decides.
TEST(DisplayTable, AListTooLongToBeOfNamesNamesNone) {
  std::string list = "terminal";
  while (list.size() < 4096) list += ",terminal";
  const DisplayEnvironment environment = Environment(":0", "", list, false);
  EXPECT_EQ(NamesToTry(ProgramDisplays(), environment), std::vector<std::string_view>{"x11"});
}

TEST(DisplayTable, SdlIsToldToUseWaylandAloneOnlyWhereTheProgramChoseIt) {
  struct Told {
    const char* name;
    DisplayEnvironment environment;
    // Null means that SDL is told nothing. EXPECT_STREQ matches null only with null, so an empty
    // string would not pass for it.
    const char* windowSystem;
  };
  const Told cases[] = {
      {"after a refused X server", Environment(":0", "wayland-0", "", false), "wayland"},
      {"Wayland alone: its own choice", Environment("", "wayland-0", "", false), nullptr},
      {"no compositor: its own choice", Environment("", "", "", false), nullptr},
      {"sdl chosen by the user", Environment(":0", "wayland-0", "sdl", false), nullptr},
      {"a list the user wrote", Environment(":0", "wayland-0", "x11,sdl", false), nullptr},
  };
  for (const Told& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(SdlWindowSystem(c.environment), c.windowSystem);
  }
}

// A table of three headless displays, which notes which it made; `refusing` cannot show one.
struct Made {
  // Filled in the order of the attempts, including those for a module that is missing.
  std::vector<std::string> names;
  // These are made and returned, but answer false to CanShowScreen.
  std::vector<std::string> refusing;
  std::vector<std::string> missing;  // a module that does not load
};
// Global because MakeNoted receives nothing but the environment, and has to find here both its
// instructions and the place to note its calls.
Made made;

template <const char* Name>
std::unique_ptr<Display> MakeNoted(const DisplayEnvironment&) {
  // Noted before the check for a missing module, so that an attempt that yields null still counts:
  // with all three missing, the names are still first, second, third.
  made.names.emplace_back(Name);
  for (const std::string& missing : made.missing) {
    if (missing == Name) return nullptr;
  }
  auto display = std::make_unique<HeadlessDisplay>();
  for (const std::string& refusing : made.refusing) {
    if (refusing == Name) display->canShow = false;
  }
  return display;
}

// Lets every row qualify in any environment, so that without a named backend the order of the
// table alone decides.
bool Always(const DisplayEnvironment&) {
  return true;
}

// Named arrays, because a string literal cannot be a template argument and MakeNoted takes its
// name as one.
constexpr char First[] = "first";
constexpr char Second[] = "second";
constexpr char Third[] = "third";
constexpr DisplayRow Noted[] = {
    {First, Always, MakeNoted<First>},
    {Second, Always, MakeNoted<Second>},
    {Third, Always, MakeNoted<Third>},
};

// The shared record outlives each test, so it is emptied before the next; otherwise names and
// refusals from one test would show up in another.
class DisplayChoiceOfTable : public testing::Test {
 protected:
  void SetUp() override { made = Made{}; }
};

TEST_F(DisplayChoiceOfTable, AScreenToShowMakesTheFirstAtOnceAndNoOtherThatIsNotNeeded) {
  DisplayEnvironment environment;
  environment.screenLikely = true;
  const std::unique_ptr<Display> display = ChooseDisplay(Noted, environment);
  EXPECT_EQ(made.names, std::vector<std::string>{"first"});
  EXPECT_TRUE(display->CanShowScreen());
  EXPECT_TRUE(display->OpenScreen(640, 480));
  EXPECT_EQ(made.names, std::vector<std::string>{"first"});
}

TEST_F(DisplayChoiceOfTable, WithoutAScreenToShowNothingIsMadeUntilOneIsAskedFor) {
  const std::unique_ptr<Display> display = ChooseDisplay(Noted, DisplayEnvironment{});
  // Has to come before CanShowScreen, which is the call that makes the first display.
  EXPECT_TRUE(made.names.empty());
  EXPECT_TRUE(display->CanShowScreen());
  EXPECT_EQ(made.names, std::vector<std::string>{"first"});
}

TEST_F(DisplayChoiceOfTable, EachRefusalOrMissingModuleMakesTheNextInOrder) {
  struct Refusals {
    const char* name;
    std::vector<std::string> refusing;
    std::vector<std::string> missing;
    std::vector<std::string> expected;
    // The answer expected from both CanShowScreen and OpenScreen. The chosen display is called
    // even when all refuse or are missing, so ChooseDisplay must return an object there too.
    bool shows;
  };
  const Refusals cases[] = {
      {"the first refuses", {"first"}, {}, {"first", "second"}, true},
      {"the first is missing", {}, {"first"}, {"first", "second"}, true},
      {"two refuse", {"first", "second"}, {}, {"first", "second", "third"}, true},
      {"all refuse", {"first", "second", "third"}, {}, {"first", "second", "third"}, false},
      {"all are missing", {}, {"first", "second", "third"}, {"first", "second", "third"}, false},
  };
  for (const bool screenLikely : {true, false}) {
    for (const Refusals& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (screenLikely ? ", a screen to show" : ""));
      // SetUp runs once for the whole test, not per case, so the record starts afresh here. It
      // must be set before ChooseDisplay, which may already make displays when a screen is likely.
      made = Made{{}, c.refusing, c.missing};
      DisplayEnvironment environment;
      environment.screenLikely = screenLikely;
      const std::unique_ptr<Display> display = ChooseDisplay(Noted, environment);
      EXPECT_EQ(display->CanShowScreen(), c.shows);
      EXPECT_EQ(display->OpenScreen(640, 480), c.shows);
      // Compared after both questions, so a display made again by OpenScreen would show as a
      // repeated name, also when every one has refused.
      EXPECT_EQ(made.names, c.expected);
    }
  }
}

// The list reverses the table's order and leaves out second: third is made and refuses, then first
// is made and serves. Second is not made, although its row qualifies.
TEST_F(DisplayChoiceOfTable, ANamedListIsTriedInItsOwnOrder) {
  made.refusing = {"third"};
  DisplayEnvironment environment;
  environment.backend = "third,first";
  const std::unique_ptr<Display> display = ChooseDisplay(Noted, environment);
  EXPECT_TRUE(display->CanShowScreen());
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(made.names, (std::vector<std::string>{"third", "first"}));
}

}  // namespace
