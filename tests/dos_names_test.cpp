// Which host files the directory search finds, and in what form: regular files only, by their
// DOS names (long names by their aliases), matched by DOS wildcard rules without regard to case,
// upper case, ascending, each once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/machine/machine.h"
#include "platform/system.h"
#include "tests/support/test_support.h"

namespace {

struct SearchCase {
  const char* pattern;
  std::vector<std::string> found;  // in the order found; empty: the first search fails
};

// Every name the search could find, in that order; and names that it must never find.
void MakeSearchFixture(const ScratchDir& dir) {
  for (const char* name : {"A.IMG",
                           "a.img",
                           "AB.IMG",
                           "abc.img",
                           "B.img",
                           "c.pal",
                           "D.PAK",
                           "E",
                           "noext",
                           "x.b",
                           "TOOLONGNAME.IMG",
                           "TOOLONGN.IMGG",
                           "A.B.IMG",
                           ".IMG",
                           ".hidden",
                           "SP CE.IMG",
                           " .IMG",
                           "TAB\t.IMG",
                           "X.",
                           "Q*.IMG",
                           "\xC3\x89T\xC3\x89.IMG"}) {
    dir.Write(name, {1, 2, 3});
  }
  dir.Write("sub/inner.img", {1});
  std::filesystem::create_directory(dir.path() / "DIR.IMG");
  std::filesystem::create_directory(dir.path() / "folder");
  ASSERT_EQ(mkfifo("PIPE.IMG", 0644), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  std::filesystem::create_symlink("/dev/null", dir.path() / "NULL.IMG");
  std::filesystem::create_symlink("A.IMG", dir.path() / "LINK.IMG");
  std::filesystem::create_symlink("missing.img", dir.path() / "DANGLE.IMG");
}

std::vector<std::string> FindAll(const char* pattern, int& firstResult) {
  SearchRecord record;
  std::vector<std::string> found;
  firstResult = SearchFirst(pattern, AttrAnyFile, record);
  if (firstResult != 0) return found;
  int result = 0;
  for (; result == 0 && found.size() < 100; result = SearchNext(record)) {
    found.push_back(record.name);
  }
  EXPECT_EQ(result, 18);  // no more files
  return found;
}

// The long names of the fixture, by their aliases (in the byte order of the host names):
// A.B.IMG is AB~1.IMG, Q*.IMG Q_~1.IMG, "SP CE.IMG" SPCE~1.IMG, "TAB\t.IMG" TAB_~1.IMG,
// TOOLONGN.IMGG TOOLON~1.IMG, TOOLONGNAME.IMG TOOLON~2.IMG, "X." X~1 and the UTF-8 name
// _T_~1.IMG; " .IMG" has nothing left of its base and the dot files stay hidden.
TEST(DosNames, SearchFindsRegularFilesByTheirDosNames) {
  ScratchDir dir;
  MakeSearchFixture(dir);
  const std::vector<SearchCase> cases = {
      {"*", {"E", "NOEXT", "X~1"}},
      {"*.*",
       {"A.IMG", "AB.IMG", "ABC.IMG", "AB~1.IMG", "B.IMG", "C.PAL", "D.PAK", "E", "LINK.IMG",
        "NOEXT", "Q_~1.IMG", "SPCE~1.IMG", "TAB_~1.IMG", "TOOLON~1.IMG", "TOOLON~2.IMG", "X.B",
        "X~1", "_T_~1.IMG"}},
      {"*.IMG",
       {"A.IMG", "AB.IMG", "ABC.IMG", "AB~1.IMG", "B.IMG", "LINK.IMG", "Q_~1.IMG", "SPCE~1.IMG",
        "TAB_~1.IMG", "TOOLON~1.IMG", "TOOLON~2.IMG", "_T_~1.IMG"}},
      {"?.IMG", {"A.IMG", "B.IMG"}},
      {"A?.IMG", {"A.IMG", "AB.IMG"}},
      {"A??.IMG", {"A.IMG", "AB.IMG", "ABC.IMG"}},
      {"A*Z.IMG", {"A.IMG", "AB.IMG", "ABC.IMG", "AB~1.IMG"}},  // what follows `*` is dropped
      {"*.PA?", {"C.PAL", "D.PAK"}},
      {"*.P*", {"C.PAL", "D.PAK"}},
      {"c.PAL", {"C.PAL"}},
      {"b.img", {"B.IMG"}},
      {"*.", {"E", "NOEXT", "X~1"}},
      {"?", {"E"}},
      {"*.?", {"E", "NOEXT", "X.B", "X~1"}},
      {"SUB\\*.*", {"INNER.IMG"}},
      {"sub/INNER.IMG", {"INNER.IMG"}},
      // A long name written out, in any case, is that one file under its alias.
      {"TOOLONGNAME.IMG", {"TOOLON~2.IMG"}},
      {"toolongname.img", {"TOOLON~2.IMG"}},
      {"A.B.IMG", {"AB~1.IMG"}},
      {"SP CE.IMG", {"SPCE~1.IMG"}},
      {"TOOLON~1.IMG", {"TOOLON~1.IMG"}},
      {"toolon~?.img", {"TOOLON~1.IMG", "TOOLON~2.IMG"}},
      // A DOS name written with the dot of no extension is a DOS name: X., not the file "X.".
      {"X.", {}},
      {"TOOLONGN.IMG", {}},
      {"*.IMGG",
       {"A.IMG", "AB.IMG", "ABC.IMG", "AB~1.IMG", "B.IMG", "LINK.IMG", "Q_~1.IMG", "SPCE~1.IMG",
        "TAB_~1.IMG", "TOOLON~1.IMG", "TOOLON~2.IMG", "_T_~1.IMG"}},  // the field is 3 wide
      {"PIPE.IMG", {}},
      {"DIR.IMG", {}},
      {"NULL.IMG", {}},
      {"DANGLE.IMG", {}},
      {"FOLDER", {}},
      {"FIFO", {}},
      {"SUB", {}},
      {".hidden", {}},
      {"Z*.*", {}},
  };
  HeadlessDisplay display;
  RunEntry(display, [&] {
    for (const SearchCase& c : cases) {
      SCOPED_TRACE(c.pattern);
      int firstResult = -1;
      std::vector<std::string> found = FindAll(c.pattern, firstResult);
      EXPECT_EQ(firstResult == 0, !c.found.empty());
      EXPECT_EQ(found, c.found);
    }
  });
}

TEST(DosNames, SearchOfAMissingDirectoryFails) {
  ScratchDir dir;
  HeadlessDisplay display;
  RunEntry(display, [] {
    SearchRecord record;
    EXPECT_NE(SearchFirst("NODIR\\*.*", AttrAnyFile, record), 0);
    EXPECT_EQ(SearchNext(record), 18);
  });
}

// Files are opened by their DOS names whatever their case on the host, also as the directory
// changes between one open and the next.
TEST(DosNames, OpenFollowsTheDirectoryAsItChanges) {
  ScratchDir dir;
  auto firstByteOf = [](const char* name) {
    FileHandle file;
    if (OpenFile(file, name) != 0) return -1;
    std::uint8_t byte = 0;
    ReadFile(file, &byte, 1);
    return int{byte};
  };
  HeadlessDisplay display;
  RunEntry(display, [&] {
    dir.Write("pics/one.img", {1});
    EXPECT_EQ(firstByteOf("PICS\\ONE.IMG"), 1);
    std::filesystem::rename(dir.path() / "pics/one.img", dir.path() / "pics/One.Img");
    LetListingsBeReadAgain();
    EXPECT_EQ(firstByteOf("PICS\\ONE.IMG"), 1);
    dir.Write("pics/two.IMG", {2});
    LetListingsBeReadAgain();
    EXPECT_EQ(firstByteOf("pics/Two.img"), 2);
    std::filesystem::remove(dir.path() / "pics/two.IMG");
    LetListingsBeReadAgain();
    EXPECT_EQ(firstByteOf("PICS\\TWO.IMG"), -1);
    dir.Write("pics/b.img", {3});
    dir.Write("pics/B.img", {4});
    LetListingsBeReadAgain();
    EXPECT_EQ(firstByteOf("PICS\\B.IMG"), 4);  // the first in byte order
    dir.Write("pics/B.IMG", {5});
    LetListingsBeReadAgain();
    EXPECT_EQ(firstByteOf("PICS\\B.IMG"), 5);  // the exact name before any other
  });
}

}  // namespace

namespace {

// The search reads its directory once; the walk opens its matches by the host names it found,
// and the palette lookups (found in another case, or missing) take the same listing until the
// directory changes, and then read it once more.
TEST(DosNames, ADirectoryIsReadOncePerChange) {
  ScratchDir dir;
  dir.Write("a.img", MakeFilledImage(8, 8, 1));
  dir.Write("a.pal", std::vector<std::uint8_t>(48, 63));
  dir.Write("b.img", MakeFilledImage(8, 8, 2));
  dir.Write("c.img", MakeFilledImage(8, 8, 3));
  // Left still a moment, so that the listing counts as complete when it is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter});
  std::vector<std::size_t> reads;
  display.onPresent = [&](const FrameView& frame) {
    reads.push_back(TheMachine().directoryReads);
    if (frame.indices[0] != 2) return;
    dir.Write("other.dat", {1});
    LetListingsBeReadAgain();
  };
  RunViewer(display, {"*.IMG"});
  EXPECT_EQ(reads, (std::vector<std::size_t>{1, 1, 2}));
}

}  // namespace
