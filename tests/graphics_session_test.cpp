// Graphics start-up and every way out of the program, each run as the whole program on the
// headless display.
#include <gtest/gtest.h>

#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/text_cells.h"
#include "platform/graphics.h"
#include "platform/machine/run.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

// Refusal and failed start both end with status 0, so this text is what tells them apart: this one
// comes when the card is refused before a screen is opened, the next when the card is accepted but
// the screen cannot open.
constexpr const char* RefusedText = "EGA/VGA graphics required.\n";
constexpr const char* NotInitializedText =
    "Graphics Error: Graphics not initialized (use InitGraph)\n";

// An 8x1 picture of 10 bytes: it stays clear of the panel, whose last line reads
// "Size: 10 bytes" at column 55 of row 23.
void WritePicture(const ScratchDir& dir, const std::string& name) {
  // The break test works out the column of its "^C" from this picture's size text, so a size with
  // more digits would move the expected cells.
  dir.Write(name, MakeFilledImage(8, 1, 9));
}

// Both counts must be 1, so a run that never got into graphics fails here too; tests of refused or
// failed starts check for 0 opened screens instead.
void ExpectLeftGraphics(const HeadlessDisplay& display, const RunResult& run) {
  EXPECT_EQ(display.screensOpened, 1);
  EXPECT_EQ(display.screensClosed, 1);
  EXPECT_FALSE(display.screenOpen);
  EXPECT_FALSE(run.adapter.active);
}

TEST(GraphicsSession, QuitKeyLeavesGraphicsSilently) {
  struct Case {
    const char* name;
    KeyPress key;
  };
  const Case cases[] = {{"Esc", keys::Esc},     {"Alt+X", keys::AltX}, {"F10", keys::F10},
                        {"minus", keys::Minus}, {"D", keys::CapitalD}, {"q", keys::LetterQ}};
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  WritePicture(dir, "B.IMG");
  for (const Case& quit : cases) {
    SCOPED_TRACE(quit.name);
    HeadlessDisplay display;
    // One key only: a key that merely moved on would reach B.IMG with the script used up, and the
    // break given there also ends silently with status 0. The number of waits is therefore what
    // proves that the key quit.
    display.Keys({quit.key});
    RunResult run = RunViewer(display, {"*.IMG"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(display.waits.size(), 1u);  // B.IMG is never shown
    ExpectLeftGraphics(display, run);
  }
}

TEST(GraphicsSession, EndOfMatchesLeavesGraphicsThenSaysSo) {
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  WritePicture(dir, "B.IMG");
  HeadlessDisplay display;
  // Enter goes from A to B and PgDn goes on past the last match, so two different keys that go on
  // are covered.
  display.Keys({keys::Enter, keys::PgDn});
  RunResult run = RunViewer(display, {"*.IMG"});
  EXPECT_EQ(run.status, 0);
  // Written to the console, so graphics had been left before it.
  EXPECT_EQ(run.console, "No more files.\n\n");
  EXPECT_EQ(display.waits.size(), 2u);
  ExpectLeftGraphics(display, run);
}

// Each card runs with and without /e, and the same refusal is expected both times: the switch
// chooses a mode on an accepted card but does not make a card acceptable.
TEST(GraphicsSession, AdapterOtherThanEgaOrVgaIsRefusedEvenWithEgaSwitch) {
  struct Case {
    const char* name;
    std::optional<VideoCard> card;  // none: no screen can be shown at all
  };
  const Case cases[] = {{"CGA", VideoCard::Cga},
                        {"MCGA", VideoCard::Mcga},
                        {"EGA 64K", VideoCard::Ega64K},
                        {"mono EGA", VideoCard::EgaMono},
                        {"Hercules", VideoCard::Hercules},
                        {"3270 PC", VideoCard::Pc3270},
                        {"none", std::nullopt}};
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  for (const Case& refused : cases) {
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"A.IMG"}, std::vector<std::string>{"A.IMG", "/e"}}) {
      SCOPED_TRACE(std::string(refused.name) + (arguments.size() > 1 ? " with /e" : ""));
      HeadlessDisplay display;
      RunOptions options;
      // Without a card the option keeps its default and canShow alone brings the refusal; for the
      // named cards canShow is true, so the refusal comes from the card.
      if (refused.card) options.card = *refused.card;
      display.canShow = refused.card.has_value();
      display.Keys({keys::Esc});
      RunResult run = RunViewer(display, arguments, options);
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(run.console, RefusedText);
      EXPECT_EQ(display.screensOpened, 0);
      EXPECT_TRUE(display.waits.empty());
    }
  }
}

TEST(GraphicsSession, FailedStartStopsAtTheFirstPictureWithStatusZero) {
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"A.IMG"}, std::vector<std::string>{"A.IMG", "/e"}}) {
    SCOPED_TRACE(arguments.size() > 1 ? "with /e" : "without /e");
    HeadlessDisplay display;
    // The display can show graphics and the default card is accepted, but opening the screen
    // fails. This is the later of the two failures, hence the other message.
    display.screenCanOpen = false;
    display.Keys({keys::Esc});
    RunResult run = RunViewer(display, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, NotInitializedText);
    EXPECT_EQ(display.screensOpened, 0);
    EXPECT_TRUE(display.waits.empty());
    // The viewer's globals can still be read after the run: the failed start leaves a negative
    // driver, and IsVGA stays false even without /e.
    EXPECT_LT(GraphDriver, 0);
    EXPECT_FALSE(IsVGA);
  }
}

// A failure that ends the program while graphics is up, as a failed read or a refused memory
// block does; a negative status stands for memory running out anywhere else.
int failureStatus = 0;
// The entry takes no arguments, so the test passes the status through failureStatus, which it must
// set before RunEntry.
void StartGraphicsThenFail() {
  ResetViewerGlobals();
  // Installed before anything can fail, because the status 0 the test expects depends on it: with
  // no exit routine, EndProgram's status comes out unchanged, as 255 does in
  // BareEndProgramEndsWithItsStatus.
  SetExitRoutine(QuitViewer);
  StartGraphics();
  // Thrown past EndProgram, so the run itself has to turn it into an end that goes through the
  // exit routine.
  if (failureStatus < 0) throw std::bad_alloc();
  EndProgram(failureStatus);
}

TEST(GraphicsSession, FailureAfterStartLeavesGraphicsSilentlyWithStatusZero) {
  // A short read, a read fault, no memory, and a failure of the host.
  for (int status : {100, 30, 203, -1}) {
    SCOPED_TRACE(status);
    failureStatus = status;
    HeadlessDisplay display;
    RunResult run = RunEntry(display, StartGraphicsThenFail);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    ExpectLeftGraphics(display, run);
  }
}

// With graphics up the "^C" is drawn on the screen and the console stays empty;
// BreakAfterConsoleTextEndsWith255 is the counterpart in text, with no exit routine and status
// 255.
TEST(GraphicsSession, BreakInKeyWaitWritesCaretCOnScreenAndEndsWithStatusZero) {
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  HeadlessDisplay display;  // an empty script: the first wait gets a break
  RunResult run = RunViewer(display, {"A.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  ExpectLeftGraphics(display, run);
  ASSERT_EQ(display.waits.size(), 1u);

  // "^C" follows the panel's last text in the panel's colour; nothing else changes.
  Adapter expected;
  // The expected frame starts as a copy of what the wait showed, so the comparison at the end
  // covers the whole picture and panel, and just two character cells may differ.
  expected.mode = VideoMode::Vga640x480;
  expected.frame.indices.assign(display.waits[0].indices.begin(), display.waits[0].indices.end());
  // The size text has 14 characters, so "^" goes to column 55 + 14 = 69 and "C" to column 70.
  const int column = 55 + static_cast<int>(std::string_view("Size: 10 bytes").size());
  DrawTextCell(expected, column, 23, '^', 7);
  DrawTextCell(expected, column + 1, 23, 'C', 7);
  const std::vector<std::uint8_t> withCaretC(expected.frame.indices.begin(),
                                             expected.frame.indices.end());
  // Makes sure that drawing the two cells changed something; otherwise the last comparison would
  // also pass for a run that wrote no "^C".
  EXPECT_NE(withCaretC, display.waits[0].indices);
  // The frame as it was when the screen went away.
  EXPECT_EQ(
      std::vector<std::uint8_t>(run.adapter.frame.indices.begin(), run.adapter.frame.indices.end()),
      withCaretC);
}

// Driver, mode and IsVGA are read from the globals the run leaves behind, while the height comes
// from the frame shown, so both the choice and its effect are checked. A VGA with /e must match an
// EGA in all of them: 350 lines and IsVGA false.
TEST(GraphicsSession, AdapterAndEgaSwitchChooseTheMode) {
  struct Case {
    const char* name;
    VideoCard card;
    bool forceEga;
    std::int16_t driver;
    std::int16_t mode;
    int heightPx;
    bool isVga;
  };
  const Case cases[] = {
      {"VGA", VideoCard::Vga, false, DriverVga, ModeVgaHigh, 480, true},
      {"VGA /e", VideoCard::Vga, true, DriverEga, ModeEgaHigh, 350, false},
      {"EGA", VideoCard::Ega, false, DriverEga, ModeEgaHigh, 350, false},
      {"EGA /e", VideoCard::Ega, true, DriverEga, ModeEgaHigh, 350, false},
  };
  ScratchDir dir;
  WritePicture(dir, "A.IMG");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDisplay display;
    RunOptions options;
    options.card = c.card;
    display.Keys({keys::Esc});
    std::vector<std::string> arguments{"A.IMG"};
    if (c.forceEga) arguments.push_back("/e");
    RunResult run = RunViewer(display, arguments, options);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    EXPECT_EQ(GraphDriver, c.driver);
    EXPECT_EQ(GraphMode, c.mode);
    EXPECT_EQ(IsVGA, c.isVga);
    ASSERT_EQ(display.waits.size(), 1u);
    EXPECT_EQ(display.waits[0].width, 640);
    EXPECT_EQ(display.waits[0].height, c.heightPx);
    ExpectLeftGraphics(display, run);
  }
}

// No colour is set before the "A", so its pixels show the colour the start left. The entry just
// returns, and the test reads the frame kept in the run's adapter.
void StartGraphicsThenWrite() {
  ResetViewerGlobals();
  SetDirectScreenWriting(false);
  StartGraphics();
  WriteText("A");
}

TEST(GraphicsSession, TextColourIsWhiteAfterStart) {
  HeadlessDisplay display;
  const RunResult run = RunEntry(display, StartGraphicsThenWrite);
  const Frame& frame = run.adapter.frame;
  int white = 0;
  // The first character falls in the top left cell, 8 pixels wide and 16 high.
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Pixels are stored row by row: in a frame 640 wide, x = 3, y = 2 is at 2 * 640 + 3 = 1283.
      const std::uint8_t index = frame.indices[static_cast<std::size_t>(y) * frame.width + x];
      EXPECT_TRUE(index == 0 || index == 15) << x << "," << y;
      white += index == 15;
    }
  }
  // An empty cell would pass the loop, since index 0 is allowed there; this requires that the
  // letter was drawn.
  EXPECT_GT(white, 0);
}

// ---- Program end ---------------------------------------------------------------------------

int routineRuns = 0;
// Zero has to remain a status of its own, since a routine ending with 0 must replace a pending 3;
// hence a negative value for none.
int routineStatus = -1;  // the routine's own EndProgram, or none when negative
// Counts before it may end the program, so a run that leaves through EndProgram is counted as
// well.
void CountingRoutine() {
  ++routineRuns;
  if (routineStatus >= 0) EndProgram(routineStatus);
}

void EndWith255() {
  EndProgram(255);
}
void InstallRoutineThenRunOutOfMemory() {
  SetExitRoutine(CountingRoutine);
  throw std::bad_alloc();
}
void InstallRoutineThenEnd3() {
  SetExitRoutine(CountingRoutine);
  EndProgram(3);
}
void InstallRoutineOnly() {
  SetExitRoutine(CountingRoutine);
}
// The break is requested first but takes effect only after the first line is out: "x" and its line
// end appear, then "^C", and the second line is never written.
void BreakAfterText() {
  RequestBreak();
  WriteLine("x");
  WriteLine("not reached");
}

TEST(ProgramEnd, BareEndProgramEndsWithItsStatus) {
  HeadlessDisplay display;
  EXPECT_EQ(RunEntry(display, EndWith255).status, 255);
}

// The program ends with 3 each time. That status stands if the routine returns, and a routine's
// own end replaces it without starting the routine a second time.
TEST(ProgramEnd, ExitRoutineRunsOnceAndItsOwnEndWins) {
  struct Case {
    const char* name;
    int routineEnd;
    int status;
  };
  const Case cases[] = {
      {"routine returns", -1, 3}, {"routine ends with 7", 7, 7}, {"routine ends with 0", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routineRuns = 0;
    routineStatus = c.routineEnd;
    HeadlessDisplay display;
    EXPECT_EQ(RunEntry(display, InstallRoutineThenEnd3).status, c.status);
    EXPECT_EQ(routineRuns, 1);
  }
}

TEST(ProgramEnd, ExhaustedMemoryEndsThroughTheExitRoutine) {
  routineRuns = 0;
  routineStatus = -1;
  HeadlessDisplay display;
  // 203: the runtime's heap overflow.
  EXPECT_EQ(RunEntry(display, InstallRoutineThenRunOutOfMemory).status, 203);
  EXPECT_EQ(routineRuns, 1);
}

TEST(ProgramEnd, ExitRoutineDoesNotOutliveItsRun) {
  routineStatus = -1;
  HeadlessDisplay display;
  RunEntry(display, InstallRoutineOnly);
  // Cleared between the two runs, so that only a routine left over from the first run could raise
  // the count in the second, which installs none.
  routineRuns = 0;
  EXPECT_EQ(RunEntry(display, EndWith255).status, 255);
  EXPECT_EQ(routineRuns, 0);
}

// Ending in place, as a lost display does from inside the window system's library: the exit
// routine runs if it is still to run, the status is 0 once one was installed and 255 before,
// and the screen is closed; the run itself goes on only to be ended by the caller.
struct InPlaceEnd {
  // These starting values match no expected result, so a case in which EndInPlace never ran fails
  // its checks.
  int forcedBefore = -1;
  int status = -1;
  bool screenOpenAfter = true;
};
InPlaceEnd inPlace;
// The forced status is asked for before the end, while the routine is still to run, and can differ
// from the final one: a routine that ends with 7 gives 0 here and 7 from EndRunInPlace.
void EndInPlace() {
  inPlace.forcedBefore = ForcedEndStatus();
  inPlace.status = EndRunInPlace();
  inPlace.screenOpenAfter = TheAdapter().active;
}
// Ends in place while it is itself the running exit routine; the expected count of 1 shows that it
// is not started again.
void RoutineThatEndsInPlace() {
  ++routineRuns;
  EndInPlace();
}
enum class Installed { Never, Routine, RoutineThenNone, RoutineEndingInPlace };
Installed installed;
void StartGraphicsThenEndInPlace() {
  if (installed == Installed::Routine || installed == Installed::RoutineThenNone) {
    SetExitRoutine(CountingRoutine);
  }
  // Taking the routine away must leave the run as if none had been installed: status 255 and no
  // routine run.
  if (installed == Installed::RoutineThenNone) SetExitRoutine(nullptr);
  std::int16_t driver = DriverVga, mode = ModeVgaHigh;
  InitGraph(driver, mode, "");
  if (installed == Installed::RoutineEndingInPlace) {
    SetExitRoutine(RoutineThatEndsInPlace);
    // Starts the routine, which does the ending in place, so the call below is not reached in this
    // case. The recorded status is 0, not this 9.
    EndProgram(9);
  }
  EndInPlace();
  EndProgram(42);  // the caller's end, after the run has ended in place
}

TEST(ProgramEnd, EndInPlaceRunsTheExitRoutineWhereItStands) {
  struct Case {
    const char* name;
    Installed installed;
    int routineEnd;
    int forced, status, routineRuns;
  };
  const Case cases[] = {
      {"no routine: a break's status", Installed::Never, -1, 255, 255, 0},
      {"routine returns", Installed::Routine, -1, 0, 0, 1},
      {"routine ends with 7", Installed::Routine, 7, 0, 7, 1},
      {"routine taken away again", Installed::RoutineThenNone, -1, 255, 255, 0},
      {"inside the routine", Installed::RoutineEndingInPlace, -1, 0, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    routineRuns = 0;
    routineStatus = c.routineEnd;
    installed = c.installed;
    inPlace = {};
    HeadlessDisplay display;
    // The result of RunEntry is left unused: the caller's 42 is not under test, and the values
    // checked were recorded in inPlace at the moment of the end.
    RunEntry(display, StartGraphicsThenEndInPlace);
    EXPECT_EQ(inPlace.forcedBefore, c.forced);
    EXPECT_EQ(inPlace.status, c.status);
    EXPECT_EQ(routineRuns, c.routineRuns);
    EXPECT_FALSE(inPlace.screenOpenAfter);
    EXPECT_FALSE(display.screenOpen);
  }
}

TEST(ProgramEnd, BreakAfterConsoleTextEndsWith255) {
  HeadlessDisplay display;
  RunResult run = RunEntry(display, BreakAfterText);
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.console, "x\n^C\n");
}

}  // namespace
