// Whole runs of the program over directories of matches: the usage text, the searches that find
// nothing, the walk with its ".PAL" rule and its end, and the files the walk must never open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* UsageText =
    "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
    "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n";
constexpr const char* NoMoreFiles = "No more files.\n\n";
constexpr const char* NoMatchingFiles = "No matching files.\n";

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

TEST(FileWalk, UsageWithoutAFirstArgument) {
  const std::vector<std::vector<std::string>> commandLines = {
      {}, {""}, {" "}, {"   ", "\t", " \t "}};
  for (const std::vector<std::string>& arguments : commandLines) {
    SCOPED_TRACE(Joined(arguments));
    HeadlessDisplay display;
    RunResult run = RunViewer(display, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, UsageText);
    EXPECT_EQ(display.screensOpened, 0);
  }
}

TEST(FileWalk, FirstSearchThatFindsNothing) {
  ScratchDir dir;
  dir.Write("A.IMG", MakeFilledImage(8, 8, 1));
  dir.Write("LOCKED/B.IMG", MakeFilledImage(8, 8, 1));
  std::filesystem::permissions(dir.path() / "LOCKED", std::filesystem::perms::none);
  const std::vector<std::string> patterns = {"nomatch*.img", "NODIR\\*.*",  "nodir/a/*.img",
                                             "A.IMG\\*.*",   "LOCKED\\*.*", "LOCKED\\B.IMG"};
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    HeadlessDisplay display;
    AsUnprivilegedUser unprivileged;
    if (pattern.starts_with("LOCKED") && !AsUnprivilegedUser::PermissionsHold()) continue;
    RunResult run = RunViewer(display, {pattern});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, NoMatchingFiles);
    EXPECT_EQ(display.screensOpened, 0);
  }
}

// A.PAL is a valid picture too: only the walk's ".PAL" rule keeps it from being shown.
TEST(FileWalk, WalksThePicturesAndPassesOverPaletteNames) {
  ScratchDir dir;
  dir.Write("pics/a.img", MakeFilledImage(16, 8, 1));
  dir.Write("pics/A.PAL", MakeFilledImage(8, 8, 3));
  dir.Write("pics/B.img", MakeFilledImage(8, 8, 2));
  for (const char* pattern : {"pics/*.*", "PICS\\*.*", "Pics\\*.IMG"}) {
    SCOPED_TRACE(pattern);
    HeadlessDisplay display;
    display.Keys({keys::Enter, keys::Enter});
    RunResult run = RunViewer(display, {pattern});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, NoMoreFiles);
    ASSERT_EQ(display.waits.size(), 2u);
    const ShownFrame& first = display.waits[0];
    const ShownFrame& second = display.waits[1];
    EXPECT_EQ(first.height, 480);
    EXPECT_EQ(At(first, 0, 0), 1);
    EXPECT_EQ(At(first, 15, 7), 1);
    EXPECT_EQ(At(second, 0, 0), 2);
    EXPECT_EQ(At(second, 7, 7), 2);
    EXPECT_EQ(At(second, 15, 7), 0);  // the screen was reset before the second picture
    EXPECT_EQ(display.screensOpened, 1);
    EXPECT_FALSE(display.screenOpen);
  }
}

// The quit keys have their own table with the ways out of graphics.
TEST(FileWalk, NextKeyAfterTheLastPictureEndsWithNoMoreFiles) {
  struct KeyCase {
    const char* name;
    KeyPress key;
    const char* console;
  };
  const std::vector<KeyCase> cases = {
      {"Enter", keys::Enter, NoMoreFiles}, {"PgDn", keys::PgDn, NoMoreFiles},
      {"Q", keys::CapitalQ, NoMoreFiles},  {"Space", keys::Space, NoMoreFiles},
      {"Right", keys::Right, NoMoreFiles},
  };
  ScratchDir dir;
  dir.Write("ONE.IMG", MakeFilledImage(8, 8, 5));
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessDisplay display;
    display.Keys({c.key});
    RunResult run = RunViewer(display, {"*.IMG"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, c.console);
    EXPECT_EQ(display.waits.size(), 1u);
    EXPECT_FALSE(display.screenOpen);
  }
}

// The first match is always handed over; only the walk passes over ".PAL" names.
TEST(FileWalk, PatternOfPaletteNames) {
  ScratchDir dir;
  dir.Write("X.PAL", MakeFilledImage(8, 8, 4));
  dir.Write("Y.PAL", MakeFilledImage(8, 8, 6));
  dir.Write("Z.PAL", {1, 2, 3});
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunResult run = RunViewer(display, {"*.PAL"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(At(display.waits[0], 0, 0), 4);
}

TEST(FileWalk, OnlyInvalidMatches) {
  ScratchDir dir;
  std::vector<std::uint8_t> tooLong = MakeFilledImage(8, 8, 1);
  tooLong.push_back(0);
  std::vector<std::uint8_t> tooWide = MakeFilledImage(8, 8, 1);
  tooWide[0] = 0x80;  // 641 columns
  tooWide[1] = 0x02;
  dir.Write("EMPTY.IMG", {});
  dir.Write("SHORT.IMG", {7, 0});
  dir.Write("LONG.IMG", tooLong);
  dir.Write("WIDE.IMG", tooWide);
  HeadlessDisplay display;
  RunResult run = RunViewer(display, {"*.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  EXPECT_TRUE(display.waits.empty());
  EXPECT_EQ(display.screensOpened, 1);
  EXPECT_FALSE(display.screenOpen);
}

// Opened for reading only, a picture that may not be written is still shown.
TEST(FileWalk, ReadOnlyPictureIsShown) {
  ScratchDir dir;
  dir.Write("RO.IMG", MakeFilledImage(8, 8, 9));
  std::filesystem::permissions(dir.path() / "RO.IMG", std::filesystem::perms::owner_read |
                                                          std::filesystem::perms::group_read |
                                                          std::filesystem::perms::others_read);
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunResult run;
  {
    AsUnprivilegedUser unprivileged;
    run = RunViewer(display, {"RO.IMG"});
  }
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(At(display.waits[0], 0, 0), 9);
}

// Neither the directory nor the pattern is cut: the picture and its palette are both found.
TEST(FileWalk, LongDirectoryAndPatternAreKeptWhole) {
  ScratchDir dir;
  const std::string directory =
      "pictures kept in a directory/whose path is far longer than/sixty-seven characters/";
  ASSERT_GT(directory.size(), 67u);
  const std::string pattern = directory + "*.IMG";
  ASSERT_GT(pattern.size(), 79u);
  dir.Write(directory + "p.img", MakeFilledImage(8, 8, 5));
  std::vector<std::uint8_t> palette(48, 0);
  palette[3 * 5] = 63;  // colour 5 bright red
  dir.Write(directory + "P.PAL", palette);
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunResult run = RunViewer(display, {pattern});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  EXPECT_EQ(ImageDir, directory);
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(At(display.waits[0], 0, 0), 5);
  EXPECT_EQ(display.waits[0].colours[5], 0xFF0000u);
}

// A FIFO, a directory or a device named like a picture is never found and never opened, so the
// walk neither hangs on it nor shows it.
TEST(FileWalk, OnlyRegularFilesAreFoundOrOpened) {
  ScratchDir dir;
  dir.Write("REAL.IMG", MakeFilledImage(8, 8, 3));
  ASSERT_EQ(mkfifo("PIPE.IMG", 0644), 0);
  std::filesystem::create_directory(dir.path() / "DIR.IMG");
  std::filesystem::create_symlink("/dev/zero", dir.path() / "ZERO.IMG");

  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunResult run = RunViewer(display, {"*.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(At(display.waits[0], 0, 0), 3);

  for (const char* name : {"PIPE.IMG", "DIR.IMG", "ZERO.IMG"}) {
    SCOPED_TRACE(name);
    HeadlessDisplay alone;
    EXPECT_EQ(RunViewer(alone, {name}).console, NoMatchingFiles);
    RunEntry(alone, [name] {
      FileHandle file;
      EXPECT_NE(OpenFile(file, name), 0);
      EXPECT_LT(file.descriptor, 0);
    });
  }
}

}  // namespace
