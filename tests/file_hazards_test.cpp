// Whole runs of the program over file systems that fight back: names that are not files,
// links that lead nowhere, files that vanish, shrink or grow while the program works on them,
// a huge directory and names that are not UTF-8. None may hang the program, end it with a
// status other than 0 or show anything but the pictures that are there.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/names/names.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* NoMoreFiles = "No more files.\n\n";
constexpr const char* NoMatchingFiles = "No matching files.\n";

// A 16x16 picture of one colour index: the frame's top-left pixel tells the pictures apart.
void WritePicture(const std::string& name, int index) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  const std::vector<std::uint8_t> bytes = MakeFilledImage(16, 16, index);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void WriteBytes(const std::string& name, std::size_t count, std::uint8_t value) {
  std::FILE* file = std::fopen(name.c_str(), "wb");
  ASSERT_NE(file, nullptr) << name;
  const std::vector<std::uint8_t> bytes(count, value);
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fclose(file);
}

void AppendByte(const char* name) {
  std::FILE* file = std::fopen(name, "ab");
  if (!file) return;
  std::fputc(0, file);
  std::fclose(file);
}

void MakeFifo(const char* name) {
  ASSERT_EQ(mkfifo(name, 0644), 0) << name;
}

// Length queries counted for the hooks below, which act on the first or the second of them:
// the picture's, then its palette's.
int lengthQueries = 0;
void TruncatePicture() {
  if (lengthQueries++ == 0) truncate("A.IMG", 10);
}
void GrowPicture() {
  if (lengthQueries++ == 0) AppendByte("A.IMG");
}
void TruncatePalette() {
  if (lengthQueries++ == 1) truncate("A.PAL", 20);
}
void GrowPalette() {
  if (lengthQueries++ == 1) AppendByte("A.PAL");
}

enum class PaletteMessage { None, NoData, Invalid };

// The message at column 55 of row 25 in the VGA mode, told apart by its length.
PaletteMessage MessageOf(const ShownFrame& frame) {
  bool any = false;
  bool pastNoData = false;
  for (int y = 24 * 16; y < 25 * 16; ++y) {
    for (int x = 54 * 8; x < frame.width; ++x) {
      if (At(frame, x, y) != 14) continue;
      any = true;
      pastNoData = pastNoData || x >= (54 + 15) * 8;
    }
  }
  return !any         ? PaletteMessage::None
         : pastNoData ? PaletteMessage::Invalid
                      : PaletteMessage::NoData;
}

struct Hazard {
  const char* name;
  void (*setUp)();
  std::vector<std::string> arguments;
  std::vector<int> shown;  // the top-left colour index of each picture shown, in order
  std::string console;
  PaletteMessage message = PaletteMessage::NoData;  // on every picture shown
  void (*atFirstWait)() = nullptr;
  void (*lengthHook)() = nullptr;
  bool needsPermissions = false;
  // The colour that index 1 shows on every picture shown, when the case sets a palette.
  std::optional<std::uint32_t> colourOfIndex1 = std::nullopt;
};

constexpr std::uint32_t White = 0xFFFFFF;

const Hazard Hazards[] = {
    {"FifoNamedLikeAPicture",
     [] {
       WritePicture("A.IMG", 1);
       MakeFifo("X.IMG");
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    {"FifoNamedOnTheCommandLine", [] { MakeFifo("X.IMG"); }, {"X.IMG"}, {}, NoMatchingFiles},
    {"FifoAsThePicturesPalette",
     [] {
       WritePicture("A.IMG", 1);
       MakeFifo("A.PAL");
     },
     {"A.IMG"},
     {1},
     NoMoreFiles},
    {"FifoAsTheNamedPalette",
     [] {
       WritePicture("A.IMG", 1);
       MakeFifo("X.PAL");
     },
     {"A.IMG", "X.PAL"},
     {1},
     NoMoreFiles},
    {"DirectoryNamedLikeAPicture",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_directory("X.IMG");
       WritePicture("X.IMG/B.IMG", 2);
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    {"DirectoryAsThePalette",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_directory("A.PAL");
     },
     {"A.IMG"},
     {1},
     NoMoreFiles},
    {"SymlinkLoop",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_symlink("M.IMG", "L.IMG");
       fs::create_symlink("L.IMG", "M.IMG");
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    {"SymlinkLoopAsThePalette",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_symlink("A.PAL", "A.PAL");
     },
     {"A.IMG"},
     {1},
     NoMoreFiles},
    {"DanglingSymlink",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_symlink("GONE.IMG", "D.IMG");
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    {"SymlinkToAnEndlessDevice",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_symlink("/dev/zero", "Z.IMG");
       fs::create_symlink("/dev/zero", "A.PAL");
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    {"PictureWithoutReadPermission",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture("B.IMG", 2);
       WritePicture("C.IMG", 3);
       chmod("B.IMG", 0);
     },
     {"*.IMG"},
     {1, 3},
     NoMoreFiles,
     PaletteMessage::NoData,
     nullptr,
     nullptr,
     true},
    {"PictureDeletedBetweenSearchAndOpen",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture("B.IMG", 2);
       WritePicture("C.IMG", 3);
     },
     {"*.IMG"},
     {1, 3},
     NoMoreFiles,
     PaletteMessage::NoData,
     [] { fs::remove("B.IMG"); }},
    {"PictureReplacedByAFifoBetweenSearchAndOpen",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture("B.IMG", 2);
     },
     {"*.IMG"},
     {1},
     NoMoreFiles,
     PaletteMessage::NoData,
     [] {
       fs::remove("B.IMG");
       mkfifo("B.IMG", 0644);
     }},
    // A name whose exact entry is not a regular file stands for a regular case variant beside
    // it: the search finds each name once and the walk opens the file it found; a palette,
    // whether its own or named, the same.
    {"ExactNamesThatAreNotFilesBesideRegularCaseVariants",
     [] {
       WritePicture("a.img", 1);
       fs::create_directory("A.IMG");
       WritePicture("b.img", 2);
       MakeFifo("B.IMG");
       WritePicture("c.img", 3);
       fs::create_symlink("/dev/zero", "C.IMG");
     },
     {"*.IMG"},
     {1, 2, 3},
     NoMoreFiles},
    {"TypedNameOfAFifoBesideARegularCaseVariant",
     [] {
       WritePicture("b.img", 2);
       MakeFifo("B.IMG");
     },
     {"B.IMG"},
     {2},
     NoMoreFiles},
    {"OwnPaletteBesideADirectoryOfItsName",
     [] {
       WritePicture("A.IMG", 1);
       fs::create_directory("A.PAL");
       WriteBytes("a.pal", 48, 63);
     },
     {"A.IMG"},
     {1},
     NoMoreFiles,
     PaletteMessage::None,
     nullptr,
     nullptr,
     false,
     White},
    {"NamedPaletteBesideAFifoOfItsName",
     [] {
       WritePicture("A.IMG", 1);
       MakeFifo("X.PAL");
       WriteBytes("x.pal", 48, 63);
     },
     {"A.IMG", "X.PAL"},
     {1},
     NoMoreFiles,
     PaletteMessage::None,
     nullptr,
     nullptr,
     false,
     White},
    // A palette name that ends in a dot has no extension: NOEXT. is the file NOEXT.
    {"PaletteNamedWithTheDotOfNoExtension",
     [] {
       WritePicture("A.IMG", 1);
       WriteBytes("noext", 48, 63);
     },
     {"A.IMG", "NOEXT."},
     {1},
     NoMoreFiles,
     PaletteMessage::None,
     nullptr,
     nullptr,
     false,
     White},
    // 4 GiB longer than its header asks for: a 32-bit length must not wrap round to a match.
    {"PictureLongerThan32Bits",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture("B.IMG", 2);
       ASSERT_EQ(truncate("B.IMG", (1LL << 32) + 134), 0);
     },
     {"*.IMG"},
     {1},
     NoMoreFiles},
    // A file that comes back short after its length was taken ends the program through the
    // exit routine; one that grew gives the bytes asked for, and they are used.
    {"PictureTruncatedAfterItsLengthWasTaken",
     [] { WritePicture("A.IMG", 1); },
     {"A.IMG"},
     {},
     "",
     PaletteMessage::NoData,
     nullptr,
     TruncatePicture},
    {"PictureGrownAfterItsLengthWasTaken",
     [] { WritePicture("A.IMG", 1); },
     {"A.IMG"},
     {1},
     NoMoreFiles,
     PaletteMessage::NoData,
     nullptr,
     GrowPicture},
    {"PaletteTruncatedAfterItsLengthWasTaken",
     [] {
       WritePicture("A.IMG", 1);
       WriteBytes("A.PAL", 48, 63);
     },
     {"A.IMG"},
     {},
     "",
     PaletteMessage::None,
     nullptr,
     TruncatePalette},
    {"PaletteGrownAfterItsLengthWasTaken",
     [] {
       WritePicture("A.IMG", 1);
       WriteBytes("A.PAL", 48, 63);
     },
     {"A.IMG"},
     {1},
     NoMoreFiles,
     PaletteMessage::None,
     nullptr,
     GrowPalette,
     false,
     White},
    // Names that are not UTF-8 are long names: each byte that is no character, like each
    // character beyond ASCII, is a `_` of the alias. B\xc3(.IMG is B_(~1.IMG, caf\xe9.IMG
    // CAF_~1.IMG and \xff.IMG _~1.IMG.
    {"NamesThatAreNotUtf8",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture("\xff.IMG", 2);
       WritePicture("caf\xe9.IMG", 3);
       WritePicture("B\xc3(.IMG", 4);
     },
     {"*.*"},
     {1, 4, 3, 2},
     NoMoreFiles},
    // A host name may be 255 bytes long, and a pattern longer than any name finds nothing.
    {"NameOf255Bytes",
     [] {
       WritePicture("A.IMG", 1);
       WritePicture(std::string(251, 'n') + ".img", 2);
     },
     {"*.IMG"},
     {1, 2},
     NoMoreFiles},
    {"PatternLongerThanAnyName",
     [] { WritePicture("A.IMG", 1); },
     {std::string(300, 'a') + ".img"},
     {},
     NoMatchingFiles},
    {"PatternThatIsNotUtf8",
     [] { WritePicture("\xff.IMG", 2); },
     {"\xff*.IMG"},
     {},
     NoMatchingFiles},
    {"DirectoryThatIsNotUtf8",
     [] {
       fs::create_directory("\xfe\xff");
       WritePicture("\xfe\xff/A.IMG", 5);
     },
     {"\xfe\xff/*.IMG"},
     {5},
     NoMoreFiles},
    {"PaletteNameThatIsNotUtf8",
     [] {
       WritePicture("A.IMG", 1);
       WriteBytes("\xe9.PAL", 17, 0);
     },
     {"A.IMG", "\xe9.PAL"},
     {1},
     NoMoreFiles,
     PaletteMessage::Invalid},
};

void PrintTo(const Hazard& hazard, std::ostream* out) {
  *out << hazard.name;
}

class FileHazards : public testing::TestWithParam<Hazard> {};

TEST_P(FileHazards, EndAsTheRulesSay) {
  const Hazard& hazard = GetParam();
  ScratchDir dir;
  hazard.setUp();
  std::optional<AsUnprivilegedUser> unprivileged;
  if (hazard.needsPermissions) {
    unprivileged.emplace();
    if (!AsUnprivilegedUser::PermissionsHold()) {
      GTEST_SKIP() << "running as root, which may read a file without read permission";
    }
  }
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  // The case may act on the files while the program waits for its first key.
  bool waited = false;
  display.onPresent = [&](const FrameView&) {
    if (hazard.atFirstWait && !std::exchange(waited, true)) hazard.atFirstWait();
  };
  RunOptions options;
  lengthQueries = 0;
  if (hazard.lengthHook) options.afterFileLength = hazard.lengthHook;
  const RunResult run = RunViewer(display, hazard.arguments, options);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, hazard.console);
  EXPECT_FALSE(display.screenOpen);
  std::vector<int> shown;
  for (const ShownFrame& frame : display.waits) shown.push_back(At(frame, 0, 0));
  EXPECT_EQ(shown, hazard.shown);
  for (const ShownFrame& frame : display.waits) {
    EXPECT_EQ(MessageOf(frame), hazard.message);
    if (hazard.colourOfIndex1) {
      EXPECT_EQ(frame.colours[1], *hazard.colourOfIndex1);
    }
  }
}

// The collection check over the same file systems: never a window and never a hang, a status of
// 0 or 1, a line for each match; and where nothing changes under the viewer while it shows a
// picture, the check calls shown just as many pictures as the viewer shows.
TEST_P(FileHazards, CheckedWithoutAWindow) {
  const Hazard& hazard = GetParam();
  ScratchDir dir;
  hazard.setUp();
  std::optional<AsUnprivilegedUser> unprivileged;
  if (hazard.needsPermissions) {
    unprivileged.emplace();
    if (!AsUnprivilegedUser::PermissionsHold()) {
      GTEST_SKIP() << "running as root, which may read a file without read permission";
    }
  }
  HeadlessDisplay display;
  RunOptions options;
  lengthQueries = 0;
  if (hazard.lengthHook) options.afterFileLength = hazard.lengthHook;
  std::vector<std::string> arguments = hazard.arguments;
  arguments.insert(arguments.begin(), "--check");
  std::string hints;
  const RunResult run = RunTarvenox(display, arguments, hints, options);

  EXPECT_TRUE(run.status == 0 || run.status == 1) << run.status;
  EXPECT_EQ(display.screensOpened, 0);
  std::istringstream lines(run.console);
  std::size_t shown = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == "No matching files.") continue;
    const std::string name = line.substr(0, line.find(' '));
    EXPECT_TRUE(IsDosName(name)) << line;
    EXPECT_TRUE(line.find(" shown ") != std::string::npos ||
                line.find(" passed over: ") != std::string::npos ||
                line.find(" skipped: ") != std::string::npos)
        << line;
    if (line.find(" shown ") != std::string::npos) ++shown;
  }
  if (!hazard.atFirstWait && !hazard.lengthHook) {
    EXPECT_EQ(shown, hazard.shown.size()) << run.console;
  }
}

INSTANTIATE_TEST_SUITE_P(Hazards, FileHazards, testing::ValuesIn(Hazards),
                         [](const testing::TestParamInfo<Hazard>& param) {
                           return param.param.name;
                         });

// A directory of 100,000 entries, of which 10,000 match *.IMG by their own names and 50,000
// long names by their aliases; three of them are pictures.
constexpr int HugeDirectoryEntries = 100000;
constexpr int HugeDirectoryMatches = HugeDirectoryEntries / 10 + HugeDirectoryEntries / 2;
void MakeHugeDirectory() {
  for (int i = 0; i < HugeDirectoryEntries; ++i) {
    char name[32];
    if (i % 10 == 0) {
      std::snprintf(name, sizeof name, "F%06d.IMG", i);
    } else if (i % 10 < 5) {
      std::snprintf(name, sizeof name, "F%06d.TXT", i);
    } else {
      std::snprintf(name, sizeof name, "long-name-%06d.img", i);
    }
    if (i == 0 || i == 50000 || i == 99990) {
      WritePicture(name, i == 0 ? 1 : i == 50000 ? 2 : 3);
      continue;
    }
    const int file = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0) << name;
    close(file);
  }
}

// The walk finds each match once, in order, and shows the three that are pictures.
TEST(FileHazardsHugeDirectory, WalkedWhole) {
  ScratchDir dir;
  MakeHugeDirectory();
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter});
  const RunResult run = RunViewer(display, {"*.IMG"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  ASSERT_EQ(Search.matches.size(), static_cast<std::size_t>(HugeDirectoryMatches));
  EXPECT_EQ(Search.matches.front().name, "F000000.IMG");
  EXPECT_EQ(Search.matches.front().hostName, "F000000.IMG");
  EXPECT_EQ(Search.matches[HugeDirectoryEntries / 10].name, "LONG-N~1.IMG");
  EXPECT_EQ(Search.matches[HugeDirectoryEntries / 10].hostName, "long-name-000005.img");
  EXPECT_TRUE(std::adjacent_find(Search.matches.begin(), Search.matches.end(),
                                 [](const FoundFile& a, const FoundFile& b) {
                                   return a.name >= b.name;
                                 }) == Search.matches.end());
  std::vector<int> shown;
  for (const ShownFrame& frame : display.waits) shown.push_back(At(frame, 0, 0));
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 3}));
}

// The check gives a line for each match, in the walk's order, and calls the same three shown.
TEST(FileHazardsHugeDirectory, CheckedWhole) {
  ScratchDir dir;
  MakeHugeDirectory();
  HeadlessDisplay display;
  std::string hints;
  const RunResult run = RunTarvenox(display, {"--check", "*.IMG"}, hints);

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(hints, "");
  std::istringstream lines(run.console);
  std::vector<std::string> names;
  std::vector<std::string> shown;
  for (std::string line; std::getline(lines, line);) {
    names.push_back(line.substr(0, line.find(' ')));
    if (line.find(" shown ") != std::string::npos) shown.push_back(names.back());
    if (line.find(" shown ") == std::string::npos) {
      ASSERT_NE(line.find("0 bytes  passed over: too short for a header"), std::string::npos)
          << line;
    }
  }
  ASSERT_EQ(names.size(), static_cast<std::size_t>(HugeDirectoryMatches));
  EXPECT_EQ(names.front(), "F000000.IMG");
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_EQ(shown, (std::vector<std::string>{"F000000.IMG", "F050000.IMG", "F099990.IMG"}));
}

}  // namespace

namespace {

// A name flipped between a regular file and a link to a FIFO while runs open it again and
// again, as a picture and as its palette: the FIFO is never opened. A writer waiting to open
// it would be let through by any open for reading.
TEST(FileHazardsSwapper, NoFileThatIsNotRegularIsEverOpened) {
  ScratchDir dir;
  WritePicture("PICTURE", 1);
  WriteBytes("PALETTE", 48, 63);
  MakeFifo("FIFO");
  ASSERT_EQ(link("PICTURE", "A.IMG"), 0);
  std::atomic<bool> stop{false};
  std::atomic<bool> fifoOpened{false};
  std::thread writer([&] {
    const int fifo = open("FIFO", O_WRONLY | O_CLOEXEC);
    if (!stop) fifoOpened = true;
    if (fifo >= 0) close(fifo);
  });
  std::thread swapper([&] {
    while (!stop) {
      for (const char* name : {"A.IMG", "A.PAL"}) {
        if (symlink("FIFO", "swap.tmp") == 0) rename("swap.tmp", name);
      }
      if (link("PICTURE", "swap.tmp") == 0) rename("swap.tmp", "A.IMG");
      if (link("PALETTE", "swap.tmp") == 0) rename("swap.tmp", "A.PAL");
    }
  });
  for (int run = 0; run < 300 && !fifoOpened; ++run) {
    HeadlessDisplay display;
    display.Keys({keys::Enter});
    EXPECT_EQ(RunViewer(display, {"A.IMG"}).status, 0);
  }
  stop = true;
  swapper.join();
  const int reader = open("FIFO", O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  writer.join();
  if (reader >= 0) close(reader);
  EXPECT_FALSE(fifoOpened);
}

// Pictures removed and palettes added while the walk pages: every picture still there at its
// turn is shown, in order, each with the palette that came for it meanwhile; the walk ends as
// ever.
TEST(FileHazardsChangingDirectory, WalkGoesOnAsFilesComeAndGo) {
  ScratchDir dir;
  for (int i = 0; i < 10; ++i) WritePicture("P" + std::to_string(i) + ".IMG", i + 1);
  HeadlessDisplay display;
  for (int i = 0; i < 10; ++i) display.Keys({keys::Enter});
  display.onPresent = [](const FrameView& frame) {
    // At picture i, the one after next goes and the next one gets a palette, in lower case
    // so that only a fresh look at the directory finds it; a picture is added that the search
    // made before it cannot know.
    const int i = frame.indices[0] - 1;
    fs::remove("P" + std::to_string(i + 2) + ".IMG");
    WriteBytes("p" + std::to_string(i + 1) + ".pal", 48, 63);
    WritePicture("P" + std::to_string(i) + "A.IMG", 15);
    LetListingsBeReadAgain();
  };
  const RunResult run = RunViewer(display, {"*.IMG"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  std::vector<int> shown;
  std::vector<PaletteMessage> messages;
  for (const ShownFrame& frame : display.waits) {
    shown.push_back(At(frame, 0, 0));
    messages.push_back(MessageOf(frame));
    EXPECT_EQ(frame.colours[1] == White, MessageOf(frame) == PaletteMessage::None);
  }
  EXPECT_EQ(shown, (std::vector<int>{1, 2, 5, 6, 9, 10}));
  constexpr auto NoData = PaletteMessage::NoData;
  constexpr auto Applied = PaletteMessage::None;
  EXPECT_EQ(messages, (std::vector{NoData, Applied, NoData, Applied, NoData, Applied}));
}

}  // namespace
