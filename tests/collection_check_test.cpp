// `tarvenox --check`: one line per match in the walk's order, with what the viewer would do and
// why, and never a window. Its verdicts are the viewer's own: a run of the viewer over the same
// files shows exactly the pictures the check calls shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

// The contents are all 1s because in most cases only a palette file's length matters: 48 bytes is
// the VGA form, 17 the EGA form, and 20 fits neither. When such a file is read as a picture, its
// first four bytes make both header words 0x0101 = 257, so it claims to be 258x258.
std::vector<std::uint8_t> Bytes(std::size_t count) {
  return std::vector<std::uint8_t>(count, 1);
}

// What one run left behind: the exit status, the report, the hints text kept apart from the
// report, and how many screens the display was asked to open.
struct Checked {
  int status;
  std::string console;
  std::string hints;
  int screensOpened;
};

// Each call gets a display of its own, so screensOpened counts this run alone. The arguments are
// taken by value because "--check" is put in front of them.
Checked Check(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "--check");
  HeadlessDisplay display;
  std::string hints;
  const RunResult run = RunTarvenox(display, arguments, hints);
  return {run.status, run.console, hints, display.screensOpened};
}

// Pictures and palettes of every kind the rules tell apart.
void WriteCollection(const ScratchDir& dir) {
  // Each filled picture has a colour of its own, so that a test can tell from one pixel which
  // picture is on the screen. This one needs 80 bytes a plane row, times 4 planes, times 204 rows,
  // plus 6: 65286.
  dir.Write("CARD.IMG", MakeFilledImage(640, 204, 1));
  dir.Write("EMPTY.IMG", {});
  // Header takes the two header words, each one less than the side, and then the file's length.
  // Here 80 * 4 * 350 + 6 = 112006 is exactly what the header asks for, so the size limit alone
  // rules the file out.
  dir.Write("FULL.IMG", Header(639, 349, 112006));
  dir.Write("ICON.IMG", MakeFilledImage(37, 23, 2));
  dir.Write("ICON.PAL", Bytes(20));
  dir.Write("RINGS.IMG", MakeFilledImage(404, 160, 3));
  dir.Write("RINGS.PAL", Bytes(17));
  // One byte short: 320x200 needs 40 * 4 * 200 + 6 = 32006.
  dir.Write("SHORT.IMG", Header(319, 199, 32005));
  dir.Write("SUNSET.IMG", MakeFilledImage(640, 204, 4));
  dir.Write("SUNSET.PAL", Bytes(48));
  // 8x481 needs 1 * 4 * 481 + 6 = 1930 bytes, so the length is right and the row count is the only
  // reason left. WIDE.IMG does the same for the width: 81 * 4 * 1 + 6 = 330.
  dir.Write("TALL.IMG", Header(7, 480, 1930));
  dir.Write("WIDE.IMG", Header(640, 0, 330));
  // Written after WIDE.IMG but expected before it in the report, so the order of creation must not
  // show through. Its 480 rows are the most that pass, and more than the 350 of the EGA screen.
  dir.Write("TOWER.IMG", MakeFilledImage(272, 480, 5));
  dir.Write("TOWER.PAL", Bytes(48));
}

TEST(CollectionCheck, ReportsEveryMatchWithItsReasons) {
  ScratchDir dir;
  WriteCollection(dir);
  const Checked vga = Check({"*.*"});
  // Passed-over pictures make the status 1, even though others in the same run are shown.
  EXPECT_EQ(vga.status, 1);
  EXPECT_EQ(vga.console,
            "CARD.IMG      640x204    65286 bytes  shown        palette: none\n"
            "EMPTY.IMG                    0 bytes  passed over: too short for a header\n"
            "FULL.IMG      640x350   112006 bytes  passed over: needs 112006 bytes, more than "
            "65521\n"
            "ICON.IMG      37x23        466 bytes  shown        palette: ICON.PAL is invalid: 20 "
            "bytes, not 48\n"
            "ICON.PAL                              skipped:     a palette file\n"
            "RINGS.IMG     404x160    32646 bytes  shown        palette: RINGS.PAL is the EGA "
            "form: add /e\n"
            "RINGS.PAL                             skipped:     a palette file\n"
            "SHORT.IMG     320x200    32005 bytes  passed over: 32005 bytes, the header asks for "
            "32006\n"
            "SUNSET.IMG    640x204    65286 bytes  shown        palette: SUNSET.PAL (VGA form)\n"
            "SUNSET.PAL                            skipped:     a palette file\n"
            "TALL.IMG      8x481       1930 bytes  passed over: 481 rows, more than 480\n"
            "TOWER.IMG     272x480    65286 bytes  shown        palette: TOWER.PAL (VGA form)\n"
            "TOWER.PAL                             skipped:     a palette file\n"
            "WIDE.IMG      641x1        330 bytes  passed over: 641 pixels wide, more than 640\n");
  EXPECT_EQ(vga.hints, "");
  EXPECT_EQ(vga.screensOpened, 0);

  // The switch reverses which palette form fits: RINGS.PAL with 17 bytes is now used, and the
  // 48-byte files are reported as the wrong form. An unusable palette never stops its picture from
  // being shown.
  const Checked ega = Check({"*.IMG", "/e"});
  EXPECT_EQ(ega.status, 1);
  std::istringstream lines(ega.console);
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) {
    // The spaces on both sides pick out the verdict column.
    if (line.find(" shown ") != std::string::npos) shown.push_back(line);
  }
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "CARD.IMG      640x204    65286 bytes  shown        palette: none",
                       "ICON.IMG      37x23        466 bytes  shown        palette: ICON.PAL is "
                       "invalid: 20 bytes, not 17",
                       "RINGS.IMG     404x160    32646 bytes  shown        palette: RINGS.PAL "
                       "(EGA form)",
                       "SUNSET.IMG    640x204    65286 bytes  shown        palette: SUNSET.PAL "
                       "is the VGA form: leave out /e",
                       "TOWER.IMG     272x480    65286 bytes  shown        palette: TOWER.PAL is "
                       "the VGA form: leave out /e; the EGA screen shows its first 350 rows"}));
}

// The check and the viewer agree file by file: the check's shown pictures, in order, are the
// ones the viewer shows, told apart by their colour.
TEST(CollectionCheck, ShownAreTheViewersPictures) {
  ScratchDir dir;
  WriteCollection(dir);
  dir.Write("LOCKED.IMG", MakeFilledImage(8, 8, 6));
  std::filesystem::permissions(dir.path() / "LOCKED.IMG", std::filesystem::perms::none);
  dir.Write("card2.img", MakeFilledImage(16, 2, 7));  // found through the folded lookup
  // A directory that matches the pattern. It has no colour in the list below, and the count at the
  // end leaves no room for it.
  std::filesystem::create_directory(dir.path() / "DIR.IMG");
  AsUnprivilegedUser unprivileged;
  // Names as the check prints them, so card2.img stands here in capitals, each with the colour its
  // picture is filled with.
  const std::vector<std::pair<std::string, int>> colours = {
      {"CARD.IMG", 1},  {"CARD2.IMG", 7},  {"ICON.IMG", 2}, {"LOCKED.IMG", 6},
      {"RINGS.IMG", 3}, {"SUNSET.IMG", 4}, {"TOWER.IMG", 5}};
  for (bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "EGA" : "VGA");
    std::vector<std::string> arguments = {"*.IMG", "/e"};
    if (!ega) arguments.pop_back();
    const Checked check = Check(arguments);
    std::vector<int> expected;
    std::istringstream lines(check.console);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" shown ") == std::string::npos) continue;
      for (const auto& [name, colour] : colours) {
        // The space after the name makes the whole name match, not just the start of a longer one.
        if (line.starts_with(name + " ")) expected.push_back(colour);
      }
    }
    HeadlessDisplay display;
    // More key presses than there are pictures, so the viewer is not left without input before its
    // walk ends.
    for (int i = 0; i < 20; ++i) display.Keys({keys::Enter});
    RunViewer(display, arguments);
    std::vector<int> shown;
    // One pixel is enough, since each picture is filled with a single colour.
    for (const ShownFrame& frame : display.waits) shown.push_back(At(frame, 0, 0));
    EXPECT_EQ(shown, expected) << check.console;
    // Guards against two lists that agree by being empty or short alike. LOCKED.IMG is the seventh
    // picture, and it counts only where file permissions do not bind the process.
    EXPECT_EQ(shown.size(), AsUnprivilegedUser::PermissionsHold() ? 6u : 7u);
  }
}

TEST(CollectionCheck, StatusesAndUsage) {
  ScratchDir dir;
  dir.Write("A.IMG", MakeFilledImage(8, 8, 1));
  dir.Write("A.PAL", Bytes(48));
  dir.Write("B.PAL", Bytes(17));
  dir.Write("GREY.PAL", Bytes(48));
  dir.Write("pics/c.img", MakeFilledImage(8, 8, 1));
  dir.Write("BAD.IMG", {6, 0, 0, 0, 1, 2, 3, 4, 5});

  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string console;
    std::string hints;
  };
  const std::string usage = "tarvenox: usage: tarvenox --check PATTERN [palfile] [/e]\n";
  const Case cases[] = {
      {{"A.IMG"},
       0,
       "A.IMG         8x8           38 bytes  shown        palette: A.PAL (VGA form)\n",
       ""},
      {{"a.img", "grey"},
       0,
       "A.IMG         8x8           38 bytes  shown        palette: grey.PAL (VGA form)\n",
       ""},
      {{"A.IMG", "WARM", "/e"},
       0,
       "A.IMG         8x8           38 bytes  shown        palette: none, no WARM.PAL in the "
       "picture's directory\n",
       ""},
      {{"PICS/*.IMG"}, 0, "C.IMG         8x8           38 bytes  shown        palette: none\n", ""},
      // The first match is shown whatever its name; the walk passes palette files by later.
      {{"*.PAL"},
       1,
       "A.PAL         258x258       48 bytes  passed over: 48 bytes, the header asks for 34062\n"
       "B.PAL                                 skipped:     a palette file\n"
       "GREY.PAL                              skipped:     a palette file\n",
       ""},
      {{"*.TXT"}, 1, "No matching files.\n", ""},
      {{"NODIR/*.*"}, 1, "No matching files.\n", ""},
      {{}, 2, "", usage},
      {{" "}, 2, "", usage},
      // More than three words: the viewer's reading of them, a list here ...
      {{"A.IMG", "BAD.IMG", "A.PAL", "pics"},
       1,
       "A.IMG         8x8           38 bytes  shown        palette: A.PAL (VGA form)\n"
       "BAD.IMG       7x1            9 bytes  passed over: 9 bytes, the header asks for 10\n"
       "A.PAL                                 skipped:     a palette file\n"
       "C.IMG         8x8           38 bytes  shown        palette: none\n",
       ""},
      // ... and the DOS form, which reads three, when the fourth names nothing.
      {{"A.IMG", "B", "/e", "D.IMG"},
       0,
       "A.IMG         8x8           38 bytes  shown        palette: B.PAL (EGA form)\n",
       "tarvenox: 4 arguments arrived, and only three are read (the pattern, a palette, /e); if "
       "the shell expanded the pattern, quote it: tarvenox --check A.IMG\n"},
  };
  for (const Case& c : cases) {
    std::string words;
    for (const std::string& word : c.arguments) words += "[" + word + "]";
    SCOPED_TRACE(words);
    const Checked check = Check(c.arguments);
    EXPECT_EQ(check.status, c.status);
    EXPECT_EQ(check.console, c.console);
    EXPECT_EQ(check.hints, c.hints);
    EXPECT_EQ(check.screensOpened, 0);
  }
}

// A file cut short while its header is read would end the viewer (a short read): the check
// says so and goes on.
TEST(CollectionCheck, FileThatChangesWhileRead) {
  ScratchDir dir;
  dir.Write("A.IMG", MakeFilledImage(8, 8, 2));
  dir.Write("B.IMG", MakeFilledImage(8, 8, 1));
  HeadlessDisplay display;
  std::string hints;
  RunOptions options;
  bool cut = false;
  // Runs once a file's length has been taken, so the length seen is still 38 while only 2 bytes
  // remain, fewer than the 4 of the header.
  options.afterFileLength = [&] {
    // exchange returns the old value, so only the first call cuts the file and B.IMG is read
    // whole.
    if (!std::exchange(cut, true)) {
      ASSERT_EQ(truncate("A.IMG", 2), 0);
    }
  };
  const RunResult run = RunTarvenox(display, {"--check", "*.IMG"}, hints, options);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.console,
            "A.IMG                                 ends the viewer: the file changed while it was "
            "read (error 100)\n"
            "B.IMG         8x8           38 bytes  shown        palette: none\n");
}

// The hints of the viewer's command line hold for the check's, with the check's command.
TEST(CollectionCheck, HintsForTheShellsTraps) {
  ScratchDir dir;
  dir.Write("A.IMG", MakeFilledImage(8, 8, 1));
  dir.Write("B.IMG", MakeFilledImage(8, 8, 2));
  dir.Write("my picture.img", MakeFilledImage(8, 8, 3));
  // The shell's expansion is a list, checked name by name as the viewer walks it.
  Checked check = Check({"B.IMG", "A.IMG"});
  // The lines follow the order of the arguments, not of the names, and the second name is taken as
  // a picture rather than as a palette.
  EXPECT_EQ(check.status, 0);
  EXPECT_EQ(check.console,
            "B.IMG         8x8           38 bytes  shown        palette: none\n"
            "A.IMG         8x8           38 bytes  shown        palette: none\n");
  EXPECT_EQ(check.hints, "");
  // A long name is found by its alias, its host name beside it.
  check = Check({"my*.img"});
  EXPECT_EQ(check.status, 0);
  // The alias drops the space, keeps the first six letters in capitals and adds ~1.
  EXPECT_EQ(check.console,
            "MYPICT~1.IMG  8x8           38 bytes  shown        palette: none  (my picture.img)\n");
  EXPECT_EQ(check.hints, "");
}

}  // namespace
