// The Linux front door: help and version, and the hints on the shell's traps. Whatever it adds
// goes to standard error or replaces a command line DOS could not have meant; the console, the
// screen and the status of every other run are the viewer's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "front/front_door.h"
#include "front/option_hints.h"
#include "front/window_hint.h"
#include "platform/names/printable.h"
#include "program/display_table.h"
#include "program/displays.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;

namespace {

// Compared byte for byte with the start of the help, so a change of wording or line breaks in the
// usage has to be made here too.
constexpr const char* UsageText =
    "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
    "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n";

// Brackets keep the bounds of the words visible in a trace: --help and *.IMG give [--help][*.IMG],
// and an empty word still shows as [].
std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

// Runs each spelling of the help option and splits the console in two: the usage text first, then
// the section for Linux. The last command line has a pattern after --help, which must change
// nothing.
TEST(FrontDoor, HelpIsTheUsageThenTheLinuxSection) {
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"/?"}, {"--help", "*.IMG"}}) {
    SCOPED_TRACE(Joined(arguments));
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, arguments, hints);
    EXPECT_EQ(run.status, 0);
    // Stops the test when the usage is not there, because the substr below throws if the console
    // is shorter than the usage text.
    ASSERT_TRUE(run.console.starts_with(UsageText)) << run.console;
    const std::string linux = run.console.substr(std::string(UsageText).size());
    EXPECT_TRUE(linux.starts_with("\nOn Linux:\n")) << linux;
    // Only these parts are looked for, so the text around them may change freely. The list of keys
    // is one part, and its line breaks and indents must match as well.
    for (const char* part :
         {"tarvenox 'pics/*.img'", "tarvenox --check PATTERN", "Alt+Enter", "man tarvenox",
          "  Keys: Enter, PgDn, Shift+Q, Space or Right the next picture;\n"
          "    BackSpace, PgUp or Left the picture before;\n"
          "    Esc, Alt+X, -, F10, Shift+D or q quit; Ctrl+C quit at once;\n"}) {
      EXPECT_NE(linux.find(part), std::string::npos) << part;
    }
    EXPECT_EQ(hints, "");
    EXPECT_EQ(display.screensOpened, 0);
  }
}

TEST(FrontDoor, VersionIsTheProjects) {
  for (const char* option : {"--version", "-V"}) {
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, {option}, hints);
    EXPECT_EQ(run.status, 0);
    // The expected text is built from TARVENOX_VERSION, so a new version number needs no edit
    // here.
    EXPECT_EQ(run.console, std::string("tarvenox ") + TARVENOX_VERSION + "\n");
    EXPECT_EQ(hints, "");
    EXPECT_EQ(display.screensOpened, 0);
  }
}

// A scratch directory: pictures A-D.IMG, a palette A.PAL and a 48-byte GREY.VGA, and pics/
// with two pictures.
void MakeFiles() {
  // The names are relative and land in the current directory, so a ScratchDir has to exist before
  // this is called, as it does in each test that calls it.
  for (const char* name : {"A.IMG", "B.IMG", "C.IMG", "D.IMG", "pics/A.IMG", "pics/B.IMG"}) {
    std::vector<std::uint8_t> bytes = MakeFilledImage(8, 8, 1);
    // A bare name such as A.IMG has an empty parent path, which is no directory to create; "."
    // takes its place and already exists. For pics/A.IMG the parent is pics, and the second
    // picture there finds it made.
    fs::create_directories(fs::path(name).parent_path().empty() ? "."
                                                                : fs::path(name).parent_path());
    FILE* file = std::fopen(name, "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
  for (const char* name : {"A.PAL", "GREY.VGA"}) {
    FILE* file = std::fopen(name, "wb");
    // 48 bytes are a palette of 16 colours with three bytes each.
    const std::vector<std::uint8_t> bytes(48, 1);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
  }
}

// Fills its picture with 2 where MakeFiles uses 1, so a frame tells which of the two made it. The
// directory in the name must exist already, since fopen creates none. A failed ASSERT leaves this
// function only; the calling test goes on, marked as failed.
void MakePicture(const std::string& name) {
  const std::vector<std::uint8_t> bytes = MakeFilledImage(8, 8, 2);
  FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

// One command line and the exact text expected on standard error, where an empty string demands
// silence.
struct HintCase {
  const char* name;
  std::vector<std::string> arguments;  // "{dir}" stands for the scratch directory's path
  std::string hints;
  // Runs after MakeFiles, in the same scratch directory. As it is a plain function pointer, the
  // lambdas in the table cannot capture anything; null means that the common files are enough.
  void (*setUp)() = nullptr;
};

// Each row becomes a test of its own with a fresh directory, so files made for one row are not
// seen by another. The silent rows matter as much as the others: they fail when a hint starts to
// appear on a command line that needs none. In FourWordsThatNameNothing, for example, the hint
// must count the four words and repeat the first one quoted, as 'x*'.
const HintCase HintCases[] = {
    // Lists of files and folders are shown as such, with no hint about the DOS form.
    {"ExpandedIntoMoreThanThree", {"A.IMG", "B.IMG", "C.IMG", "D.IMG"}, ""},
    {"ExpandedWithADirectory", {"pics/A.IMG", "pics/B.IMG"}, ""},
    {"ExpandedBeforeTheSwitch", {"A.IMG", "B.IMG", "/e"}, ""},
    {"ExpandedOverMixedExtensions", {"A.IMG", "A.PAL", "B.IMG"}, ""},
    {"AbsoluteNamesExpanded", {"{dir}/pics/A.IMG", "{dir}/pics/B.IMG"}, ""},
    {"FourWordsThatNameNothing",
     {"x*", "y", "z", "w"},
     "tarvenox: 4 arguments arrived, and only three are read (the pattern, a palette, /e); if "
     "the shell expanded the pattern, quote it: tarvenox 'x*'\n"},
    {"PaletteByItsName", {"A.IMG", "A.PAL"}, ""},
    {"PaletteOfAnotherExtension", {"A.IMG", "GREY.VGA", "/e"}, ""},
    {"PaletteThatIsNotThere", {"*.IMG", "WARM", "/e"}, ""},
    {"DirectoryAsThePattern", {"pics"}, ""},
    {"DirectoryWithASlashAndMore", {"pics/", "grey", "/e"}, ""},
    {"PaletteByItsHostPath",
     {"A.IMG", "{dir}/A.PAL"},
     "tarvenox: {dir}/A.PAL is ignored: an argument that starts with \"/\" is the switch or "
     "nothing. A palette is named by its name alone (A.PAL) and looked for in each picture's "
     "directory\n"},
    {"HostPathThatCountsAsTheSwitch",
     {"A.IMG", "/etc"},
     "tarvenox: /etc counts as the /e switch: an argument that starts with \"/\" is the switch "
     "or nothing. A palette is named by its name alone and looked for in each picture's "
     "directory\n"},
    {"HostPathAsTheThirdArgument",
     {"A.IMG", "GREY", "{dir}/pics"},
     "tarvenox: {dir}/pics is ignored: an argument that starts with \"/\" is the switch or "
     "nothing. A palette is named by its name alone and looked for in each picture's "
     "directory\n"},
    {"SlashWordsThatNameNothing", {"A.IMG", "/x", "/EGA"}, ""},
    // Long names are found by their aliases: no hint, the run shows them.
    {"LongNameNamedAlone", {"my_picture_01.img"}, "", [] { MakePicture("my_picture_01.img"); }},
    {"LongNamesUnderAPatternInAFoldedDirectory",
     {"LONG\\*.IMG"},
     "",
     [] {
       // The folder is lower case while the pattern is LONG\*.IMG, so this row also depends on the
       // folding of case and of the backslash. The folder comes first because MakePicture cannot
       // create it.
       fs::create_directory("long");
       MakePicture("long/zz top.img");
       MakePicture("long/my picture.img");
       MakePicture("long/picture.jpeg");
     }},
    {"LongNameThatIsNotUtf8", {"caf*.img"}, "", [] { MakePicture("caf\xe9 au lait.img"); }},
    // A name of blanks before its extension gets no alias: the search cannot see it.
    {"NameThatGetsNoAlias",
     {"blank/*.img"},
     "tarvenox:    .img would match, but DOS cannot hold that name (at most 8 characters, a dot "
     "and 3 more, no blanks), so the search does not see it; tarvenox --check 'blank/*.img' "
     "shows what is found\n",
     [] {
       // The part before the dot is three blanks. The hint prints the name as it is, which is why
       // its expected text has four spaces after the colon: one that separates and three of the
       // name.
       fs::create_directory("blank");
       MakePicture("blank/   .img");
     }},
    // Only regular files count, and dot files stay hidden; the rest is no match at all.
    {"LongNamesThatAreNoFiles",
     {"*.img"},
     "",
     [] {
       // All four names fit *.img, yet none may count: the first is a pipe, the second a
       // directory, the third a link to nothing and the fourth a dot file. The run still has
       // pictures to show, as the pattern finds A.IMG to D.IMG from MakeFiles whatever their case.
       mkfifo("a fifo.img", 0644);
       fs::create_directory("a directory.img");
       fs::create_symlink("nowhere", "a dangling link.img");
       MakePicture(".hidden picture.img");
     }},
    {"LongNamesBesideAMatch", {"A.*"}, "", [] { MakePicture("A.long.img"); }},
    // Only the exact words are options; anything else is the pattern it always was, and a
    // word written as an option says so.
    {"OptionInTheWrongCase",
     {"-v"},
     "tarvenox: -v is not an option, so it is read as the pattern; did you mean tarvenox -V?\n"},
    {"LongOptionInTheWrongCase",
     {"--HELP"},
     "tarvenox: --HELP is not an option, so it is read as the pattern; did you mean tarvenox "
     "--help?\n"},
    {"MisspeltOption",
     {"--chek", "*.IMG"},
     "tarvenox: --chek is not an option, so it is read as the pattern; did you mean tarvenox "
     "--check?\n"},
    {"StartOfAnOption",
     {"--vers"},
     "tarvenox: --vers is not an option, so it is read as the pattern; did you mean tarvenox "
     "--version?\n"},
    {"OneDashTooFew",
     {"-help"},
     "tarvenox: -help is not an option, so it is read as the pattern; did you mean tarvenox "
     "--help?\n"},
    {"OptionWithItsPatternJoined",
     {"--check=*.IMG", "/e"},
     "tarvenox: --check=*.IMG is not an option, so it is read as the pattern; did you mean "
     "tarvenox --check '*.IMG' /e?\n"},
    {"UnknownShortOption",
     {"-x"},
     "tarvenox: -x is not an option, so it is read as the pattern; the options are --help, "
     "--version and --check\n"},
    {"UnknownLongOption",
     {"--fullscreen", "GREY"},
     "tarvenox: --fullscreen is not an option, so it is read as the pattern; the options are "
     "--help, --version and --check\n"},
    // A picture in the palette's place makes a list, where an option word is no palette name.
    {"UnknownOptionInAList",
     {"--fullscreen", "A.IMG"},
     "tarvenox: --fullscreen is not an option, and among the files it names nothing: it is "
     "ignored\n"},
    {"MisspeltOptionInAList",
     {"A.IMG", "B.IMG", "--chek"},
     "tarvenox: --chek is not an option, and among the files it names nothing: it is ignored; "
     "--check goes first, alone\n"},
    {"EndOfOptions",
     {"--", "*.IMG"},
     "tarvenox: -- ends no options here: the first argument is the pattern, whatever it starts "
     "with; without it: tarvenox '*.IMG'\n"},
    {"EndOfOptionsAlone",
     {"--"},
     "tarvenox: -- ends no options here: the first argument is the pattern, whatever it starts "
     "with\n"},
    {"StandardInput",
     {"-"},
     "tarvenox: - is read as the pattern: the pictures are read from files, never from "
     "standard input\n"},
    {"OptionAfterThePattern",
     {"*.IMG", "--help"},
     "tarvenox: --help is read as a palette name; an option is read only as the first "
     "argument: tarvenox --help\n"},
    {"SwitchWithADash",
     {"*.IMG", "GREY", "-e"},
     "tarvenox: -e is ignored: the third argument is /e or nothing; the switch is written /e\n"},
    {"DashedNameOfAFile",
     {"-A.IMG", "-A.PAL"},
     "",
     [] {
       // Both words begin with a dash but name files that exist, and that must keep the option
       // hints quiet. The palette is copied from the A.PAL of MakeFiles, so this cannot run before
       // it.
       MakePicture("-A.IMG");
       fs::copy_file("A.PAL", "-A.PAL");
     }},
    // A palette argument read as another name than the one written.
    {"PalettePathCutAtTwelve",
     {"pics/A.IMG", "pics/GREY.PAL"},
     "tarvenox: the palette pics/GREY.PAL is looked for as GREY.PA: only 12 characters of the "
     "argument are read (pics/GREY.PA) and a directory is never read; name the palette alone, "
     "GREY.PAL: it is looked for in each picture's directory\n"},
    {"PaletteNameTooLong",
     {"A.IMG", "VERYLONGNAME.PAL"},
     "tarvenox: the palette VERYLONGNAME.PAL is looked for as VERYLONG.PAL: only 12 characters "
     "of the argument are read (VERYLONGNAME) and a name keeps 8 characters, a dot and 3 more; "
     "DOS cannot hold the name VERYLONGNAME.PAL: give the palette one of 8 characters, a dot "
     "and 3 more, in each picture's directory\n"},
    {"PaletteNameCutToEight",
     {"A.IMG", "warmsunset", "/e"},
     "tarvenox: the palette warmsunset is looked for as warmsuns.PAL: a name keeps 8 "
     "characters, a dot and 3 more; DOS cannot hold the name warmsunset.PAL: give the palette "
     "one of 8 characters, a dot and 3 more, in each picture's directory\n"},
    {"PaletteThatFitsWithItsDirectory", {"pics/A.IMG", "pics/A.PAL"}, ""},
    {"PaletteEndingInADot", {"A.IMG", "GREY."}, ""},
    // A name written out that the search cannot find, whatever DOS name it is given.
    {"DotFileNamedAlone",
     {".hidden.img"},
     "tarvenox: .hidden.img is a dot file, which the search never sees; a link to it under a "
     "name without the dot is found: ln -s .hidden.img hidden.img\n",
     [] { MakePicture(".hidden.img"); }},
    {"LinkToADotFile",
     {"hidden.img"},
     "",
     [] {
       // This is the remedy that the hint of DotFileNamedAlone gives. The link's own name has no
       // leading dot and it leads to a regular file, so the search finds it and nothing is said.
       MakePicture(".hidden.img");
       fs::create_symlink(".hidden.img", "hidden.img");
     }},
    {"PipeNamedAlone",
     {"pics/pipe.img"},
     "tarvenox: pics/pipe.img is a pipe, and only regular files are found; save the picture "
     "into a file first\n",
     [] { mkfifo("pics/pipe.img", 0644); }},
    {"DeviceNamedAlone",
     {"/dev/null"},
     "tarvenox: /dev/null is a device, and only regular files are found; save the picture "
     "into a file first\n"},
};

// gtest finds this by argument-dependent lookup when it prints a parameter, so it must stay in the
// namespace of HintCase. Without it a row would be printed as raw bytes.
void PrintTo(const HintCase& c, std::ostream* out) {
  *out << c.name;
}

// Puts the directory in place of each {dir}: with /tmp/x, "{dir}/A.PAL" becomes "/tmp/x/A.PAL".
std::string WithDirectory(std::string text, const std::string& directory) {
  // The search begins again at the front after each replacement, so the directory itself must not
  // contain {dir}, or the loop would not end.
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) {
    // 5 is the length of "{dir}".
    text.replace(at, 5, directory);
  }
  return text;
}

// Holds no state; it only ties the test below to rows of type HintCase.
class Hints : public testing::TestWithParam<HintCase> {};

// Runs the same words twice over the same files, first through RunViewer and then through
// RunTarvenox. The first run is the reference: the second may add its hint on standard error, but
// status, console and screens must be equal.
TEST_P(Hints, OnStandardErrorWithTheRunUnchanged) {
  const HintCase& c = GetParam();
  ScratchDir dir;
  MakeFiles();
  // Comes after MakeFiles because a row may build on the common files, and before both runs so
  // that they see the same directory.
  if (c.setUp) c.setUp();
  std::vector<std::string> arguments;
  for (const std::string& argument : c.arguments) {
    // The program gets the path as it is, unlike the expected hint further down, where it is
    // passed through Printable.
    arguments.push_back(WithDirectory(argument, dir.path().string()));
  }

  HeadlessDisplay plainDisplay;
  // Five presses are one more than the four pictures that *.IMG finds here, A.IMG to D.IMG. Both
  // displays must get the same keys, or the runs could not be compared.
  plainDisplay.Keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  const RunResult plain = RunViewer(plainDisplay, arguments);
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  std::string hints;
  const RunResult run = RunTarvenox(display, arguments, hints);

  // Hints show names in printable form, so the directory is escaped in the same way before it is
  // put into the expected text.
  EXPECT_EQ(hints, WithDirectory(c.hints, Printable(dir.path().string())));
  EXPECT_EQ(run.status, plain.status);
  EXPECT_EQ(run.console, plain.console);
  // Has to stop the test on a difference, since the loop uses one index for both lists.
  ASSERT_EQ(display.waits.size(), plainDisplay.waits.size());
  for (std::size_t i = 0; i < display.waits.size(); ++i) {
    EXPECT_EQ(display.waits[i].indices, plainDisplay.waits[i].indices) << "screen " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(ShellTraps, Hints, testing::ValuesIn(HintCases),
                         [](const testing::TestParamInfo<HintCase>& param) {
                           // The row's name becomes the last part of the test's name, so it must
                           // be unique in the table and made of letters, digits and underscores,
                           // as gtest requires.
                           return param.param.name;
                         });

// Environment variables set (or unset, for nullptr) while the object lives.
class ScopedEnvironment {
 public:
  // Notes the old value of each variable before changing it. A variable that was not set is saved
  // as nullopt, which differs from one set to an empty string, so that the destructor can unset it
  // again.
  explicit ScopedEnvironment(std::vector<std::pair<const char*, const char*>> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name);
      // The value is copied into a string because setenv and unsetenv may invalidate the pointer
      // that getenv returned.
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) {
        setenv(name, value, 1);
      } else {
        unsetenv(name);
      }
    }
  }
  // Restores in the order of saving, so a name may be listed only once. A second entry for it
  // would have saved the value set by the first, and would put that back last.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name, value->c_str(), 1);
      } else {
        unsetenv(name);
      }
    }
  }
  // A copy would restore the same variables a second time, at the end of its own life.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  // The names are kept as pointers and must outlive the object, as string literals do. An empty
  // optional marks a variable that was unset.
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

// No screen to be had: the console and the status stay the viewer's, and the hint says what to
// try. A screen that is there but fails to open is another fault, and gets no such line.
TEST(FrontDoor, NoWindowSystem) {
  ScratchDir dir;
  MakeFiles();
  // The hint's text depends on these three variables, so they are cleared for both runs; otherwise
  // the result would change with the desktop the test is started from.
  ScopedEnvironment environment(
      {{"DISPLAY", nullptr}, {"WAYLAND_DISPLAY", nullptr}, {"TARVENOX_BACKEND", nullptr}});
  for (bool screenThere : {false, true}) {
    SCOPED_TRACE(screenThere ? "a screen that fails to open" : "no screen");
    HeadlessDisplay plainDisplay;
    // The two passes differ in canShow alone. The screen cannot open in either, so the hint has to
    // depend on whether a screen was there and not on the failure itself.
    plainDisplay.canShow = screenThere;
    plainDisplay.screenCanOpen = false;
    const RunResult plain = RunViewer(plainDisplay, {"A.IMG", "/e"});
    HeadlessDisplay display;
    display.canShow = plainDisplay.canShow;
    display.screenCanOpen = false;
    std::string hints;
    const RunResult run = RunTarvenox(display, {"A.IMG", "/e"}, hints);
    EXPECT_EQ(run.status, plain.status);
    EXPECT_EQ(run.console, plain.console);
    if (screenThere) {
      EXPECT_EQ(hints, "");
      continue;
    }
    EXPECT_EQ(run.console, "EGA/VGA graphics required.\n");
    // The words after --check are those of this command line, /e included, so the line can be
    // copied as it stands.
    EXPECT_EQ(hints,
              "tarvenox: no window system to open a window on (neither DISPLAY nor "
              "WAYLAND_DISPLAY is set): run it in a desktop session, over ssh with X "
              "forwarding (ssh -X), or over ssh with a terminal to draw in (ssh -t); tarvenox "
              "--check A.IMG /e reports on the pictures without one\n");
  }
}

// Checks the hint's wording apart from any run. A full text is put together from up to three
// pieces in a fixed order: what was tried, what TARVENOX_BACKEND allows, and the way to check
// without a window.
TEST(FrontDoor, NoWindowHintFollowsTheEnvironment) {
  const std::vector<std::string> arguments = {"*.IMG"};
  // Begins with the semicolon that joins it to whatever piece comes before, and holds the line's
  // only newline.
  const std::string check = "; tarvenox --check '*.IMG' reports on the pictures without one\n";
  const std::string none =
      "tarvenox: no window system to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
      "set): run it in a desktop session, over ssh with X forwarding (ssh -X), or over ssh "
      "with a terminal to draw in (ssh -t)";
  // The three strings are the values of DISPLAY, WAYLAND_DISPLAY and TARVENOX_BACKEND, and an
  // empty one counts as not set. Backend names are matched with their case: x11 is a display,
  // while X11 chooses nothing.
  const std::pair<WindowSystemNames, std::string> cases[] = {
      {{"", "", ""}, none + check},
      {{":10", "", ""},
       "tarvenox: no window could be opened on DISPLAY=:10; check that its server runs and lets "
       "this user in (over ssh, keep the DISPLAY that ssh -X sets)" +
           check},
      {{"", "wayland-1", ""},
       "tarvenox: no window could be opened on WAYLAND_DISPLAY=wayland-1; check that its "
       "server runs and lets this user in (over ssh, keep the DISPLAY that ssh -X sets)" +
           check},
      {{"", "", "wayland"},
       none +
           "; TARVENOX_BACKEND=wayland allows the Wayland display alone, unset it to try X11's "
           "and SDL's too" +
           check},
      {{"", "", "x11"},
       none + "; TARVENOX_BACKEND=x11 allows the X11 display alone, unset it to try SDL's too" +
           check},
      {{"", "", "sdl"},
       none + "; TARVENOX_BACKEND=sdl allows SDL's display alone, unset it to try X11 first" +
           check},
      {{"", "", "terminal"},
       none + "; TARVENOX_BACKEND=terminal draws in a terminal alone, and standard output is none" +
           check},
      {{"", "", "X11"},
       none +
           "; TARVENOX_BACKEND=X11 is none of wayland, x11, sdl and terminal and chooses nothing" +
           check},
      {{"", "", "sdl,terminal"},
       none +
           "; TARVENOX_BACKEND=sdl,terminal allows the displays it names alone, in its order; "
           "unset it to let the viewer choose" +
           check},
      {{"", "", "mir,gl"},
       none +
           "; TARVENOX_BACKEND=mir,gl names none of wayland, x11, sdl and terminal and chooses "
           "nothing" +
           check},
  };
  // The names, their words and what the list names are the program's table of displays'.
  for (const auto& [variables, expected] : cases) {
    DisplayEnvironment environment;
    environment.display = variables.display;
    environment.waylandDisplay = variables.waylandDisplay;
    environment.backend = variables.backend;
    std::ostringstream hints;
    // Two steps are tested together: WindowSystemNamesOf matches the backend value against the
    // program's displays, and WriteNoWindowHint puts the outcome into words.
    WriteNoWindowHint(WindowSystemNamesOf(ProgramDisplays(), environment), arguments, hints);
    EXPECT_EQ(hints.str(), expected) << variables.backend;
  }
  // A list of four names is a command line the check takes too.
  std::ostringstream hints;
  // Empty names read as if no variable were set, so the text starts with the same sentence as the
  // first case above.
  WriteNoWindowHint({}, {"A.IMG", "B.IMG", "C.IMG", "D.IMG"}, hints);
  EXPECT_EQ(
      hints.str(),
      none + "; tarvenox --check A.IMG B.IMG C.IMG D.IMG reports on the pictures without one\n");
  // A folder's worth of names, as the shell expands them: the hint stays a line to read.
  std::vector<std::string> many;
  // With 5000 names the hint says "with the same words" where four names were still written out.
  // The length at which it changes is not fixed by this test.
  for (int i = 0; i < 5000; ++i) many.push_back("PHOTO" + std::to_string(i) + ".JPG");
  std::ostringstream longHints;
  WriteNoWindowHint({}, many, longHints);
  EXPECT_EQ(longHints.str(),
            none + "; tarvenox --check with the same words reports on the pictures without one\n");
}

// A display added to the table is named by the hint without words of its own there.
TEST(FrontDoor, NoWindowHintNamesTheDisplaysOfItsTable) {
  // These displays are made up, so the hint can have no sentence prepared for them and must take
  // the names from the table it is given.
  const std::vector<NamedDisplay> displays = {{"first", ""}, {"second", ""}, {"third", ""}};
  const std::string none =
      "tarvenox: no window system to open a window on (neither DISPLAY nor WAYLAND_DISPLAY is "
      "set): run it in a desktop session, over ssh with X forwarding (ssh -X), or over ssh "
      "with a terminal to draw in (ssh -t)";
  struct Case {
    std::string backend;
    std::vector<std::string_view> named;  // as the choice took it
    std::string expected;
  };
  const Case cases[] = {
      {"second",
       {"second"},
       none + "; TARVENOX_BACKEND=second allows that display alone; unset it to let the viewer "
              "choose\n"},
      {"fourth",
       {},
       none + "; TARVENOX_BACKEND=fourth is none of first, second and third and chooses "
              "nothing\n"},
  };
  for (const Case& c : cases) {
    std::ostringstream hints;
    // The struct is filled by hand, so the matching of names is left out and only the wording is
    // tested. There are no arguments, and the expected texts therefore end without the part about
    // --check.
    WriteNoWindowHint({"", "", c.backend, displays, c.named}, {}, hints);
    EXPECT_EQ(hints.str(), c.expected);
  }
}

// Every option suggested is one; a near miss of two characters suggests nothing.
TEST(FrontDoor, NearestOptions) {
  // A null pointer means that nothing may be suggested. Swapped letters (--hepl), a missing one
  // (--chck) and a value after "=" are still near enough. Short words are held to more: -H differs
  // from -h by case and is matched, but -x, just one letter away from it, is not.
  const std::pair<const char*, const char*> cases[] = {
      {"-v", "-V"},           {"-H", "-h"},          {"--Version", "--version"},
      {"--hepl", "--help"},   {"--chck", "--check"}, {"--check=x", "--check"},
      {"-c", nullptr},        {"-x", nullptr},       {"--", nullptr},
      {"--verbose", nullptr}, {"--colour", nullptr},
  };
  for (const auto& [word, option] : cases) {
    SCOPED_TRACE(word);
    const std::optional<std::string_view> nearest = NearestOption(word);
    // Stops the test on a mismatch, because the optional is dereferenced below when an option is
    // expected.
    ASSERT_EQ(nearest.has_value(), option != nullptr);
    if (!option) continue;
    EXPECT_EQ(*nearest, option);
    // Feeds the suggestion back into CommandOf: if it were taken for a pattern, the hint would
    // send the user to a word that is no option.
    EXPECT_NE(CommandOf({std::string(*nearest)}), FrontCommand::Viewer);
  }
}

// The check reads its palette argument as the viewer does, and says the same of it.
TEST(FrontDoor, CheckHasThePaletteHint) {
  ScratchDir dir;
  MakeFiles();
  HeadlessDisplay display;
  std::string hints;
  // The result of the run is left aside, as only the hint counts here. pics/GREY.PAL has 13
  // characters; the twelve that are read end at pics/GREY.PA, and without the directory GREY.PA
  // remains.
  RunTarvenox(display, {"--check", "pics/A.IMG", "pics/GREY.PAL"}, hints);
  EXPECT_EQ(hints,
            "tarvenox: the palette pics/GREY.PAL is looked for as GREY.PA: only 12 characters of "
            "the argument are read (pics/GREY.PA) and a directory is never read; name the palette "
            "alone, GREY.PAL: it is looked for in each picture's directory\n");
}

// A pattern the shell expanded in a huge directory: every name is looked at once. None of them
// is there, so the check, which reads them as the viewer does, finds nothing (1).
TEST(FrontDoor, HundredThousandArguments) {
  ScratchDir dir;
  std::vector<std::string> arguments;
  for (int i = 0; i < 100000; ++i) {
    std::string name = "F";
    name += std::to_string(i);
    arguments.push_back(name + ".IMG");
  }
  for (bool check : {false, true}) {
    // The word stays in the list once inserted, so the pass without it has to come first. The
    // second pass holds 100001 words and the hint must still say 100000: the option is not
    // counted.
    if (check) arguments.insert(arguments.begin(), "--check");
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, arguments, hints);
    EXPECT_EQ(run.status, check ? 1 : 0);
    EXPECT_TRUE(hints.starts_with("tarvenox: 100000 arguments arrived")) << hints;
  }
}

TEST(FrontDoor, PrintableNamesAndShellWords) {
  // Left is the raw name, right the form shown. Well-formed UTF-8 passes unchanged, while each
  // byte of a control or a malformed sequence becomes \x and two capital hex digits: the cut
  // sequence E2 82 gives two escapes, not one.
  const std::pair<std::string, std::string> printable[] = {
      {"CARD.IMG", "CARD.IMG"},
      {"caf\xc3\xa9.img", "caf\xc3\xa9.img"},           // UTF-8 as it stands
      {"caf\xe9.img", "caf\\xE9.img"},                  // Latin-1
      {"a\nb\tc\x7f", "a\\x0Ab\\x09c\\x7F"},            // controls
      {"\xc2\x85", "\\xC2\\x85"},                       // a C1 control
      {"\xc0\xaf", "\\xC0\\xAF"},                       // overlong
      {"\xed\xa0\x80", "\\xED\\xA0\\x80"},              // a surrogate
      {"\xe2\x82", "\\xE2\\x82"},                       // cut short
      {"\xf0\x9f\x96\xbc.img", "\xf0\x9f\x96\xbc.img"}  // four bytes
  };
  // The message streams the escaped form, so a failure does not write raw control bytes to the
  // terminal.
  for (const auto& [text, shown] : printable) EXPECT_EQ(Printable(text), shown) << shown;
  // A word with nothing special for the shell comes back without quotes.
  EXPECT_EQ(ShellWord("samples/CARD.IMG"), "samples/CARD.IMG");
  EXPECT_EQ(ShellWord("*.IMG"), "'*.IMG'");
  EXPECT_EQ(ShellWord("my pics/*.img"), "'my pics/*.img'");
  // No quote can stand inside single quotes, so the word is closed after it, an escaped quote
  // follows, and a new quoted part holds the s.
  EXPECT_EQ(ShellWord("it's"), "'it'\\''s'");
  // Without the quotes an empty argument would vanish from the command line.
  EXPECT_EQ(ShellWord(""), "''");
  // A tilde the shell would expand is quoted; one inside a DOS alias is not.
  EXPECT_EQ(ShellWord("HOLIDA~1.IMG"), "HOLIDA~1.IMG");
  // The shell may expand a tilde at the start of a word and, in some places, after a colon or an
  // equals sign; these three cases cover each position.
  EXPECT_EQ(ShellWord("~/pics"), "'~/pics'");
  EXPECT_EQ(ShellWord("a:~/pics"), "'a:~/pics'");
  EXPECT_EQ(ShellWord("--out=~"), "'--out=~'");
}

}  // namespace
