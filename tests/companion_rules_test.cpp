// The companions' view of which files are pictures, against the viewer's own; the thumbnailer;
// the converter's command line; output files written whole or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/output_file.h"
#include "companions/common/png_reader.h"
#include "companions/common/shown_picture.h"
#include "companions/convert/colour_name.h"
#include "companions/convert/command_line.h"
#include "companions/thumbnailer/thumbnail.h"
#include "tests/support/failure_of.h"
#include "tests/support/oracles.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Builds the four bytes a picture file starts with: last column, then last row, each as 16 bits
// with the low byte first. They are one less than the width and height, so Header(639, 203) gives
// 7F 02 CB 00 and stands for 640x204.
Bytes Header(std::uint16_t lastColumn, std::uint16_t lastRow) {
  return {static_cast<std::uint8_t>(lastColumn), static_cast<std::uint8_t>(lastColumn >> 8),
          static_cast<std::uint8_t>(lastRow), static_cast<std::uint8_t>(lastRow >> 8)};
}

TEST(CompanionRules, PicturesAreThoseTheViewerShows) {
  struct Case {
    std::uint16_t lastColumn, lastRow;
    long lengthChange;  // from the length the header needs
  };
  for (const Case& c : {
           Case{36, 22, 1},
           Case{36, 22, -1},
           Case{65535, 65535, 0},
           Case{7, 7, -4},
       }) {
    const std::uint64_t needed = ImageBytes(c.lastColumn, c.lastRow);
    Bytes file = Header(c.lastColumn, c.lastRow);
    file.resize(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(needed + c.lengthChange), 70000));
    SCOPED_TRACE(std::to_string(c.lastColumn) + "," + std::to_string(c.lastRow) + " " +
                 std::to_string(file.size()) + " bytes");
    ScratchDir dir;
    dir.Write("X.IMG", file);
    HeadlessDisplay display;
    RunViewer(display, {"X.IMG"});
    const bool viewerShows = !display.waits.empty();
    EXPECT_EQ(oracle::IsShowablePicture(file), viewerShows);
    const std::span<const std::uint8_t, 4> header(file.data(), 4);
    EXPECT_EQ(!PictureRefusal(file.size(), header).has_value(), viewerShows);
    EXPECT_EQ(FailureOf([] { ReadPicture("X.IMG"); }).empty(), viewerShows);
  }
  EXPECT_EQ(LengthRefusal(3), "not a picture: too short for a header");
}

TEST(CompanionRules, ThumbnailerRejectsANonPictureAtOnce) {
  ScratchDir dir;
  // A 4 GiB disk image (sparse, so it costs no disk): refused on its header, nothing past it
  // read.
  { std::ofstream("DISK.IMG", std::ios::binary) << "\x00\x00\x00\x00"; }
  ASSERT_EQ(truncate("DISK.IMG", std::int64_t{4} << 30), 0);
  EXPECT_EQ(FailureOf([] { MakeThumbnail("DISK.IMG", 128); }),
            "DISK.IMG: not a picture: 4294967296 bytes, the header asks for 10");
  dir.Write("SHORT.IMG", {1, 0});
  EXPECT_EQ(FailureOf([] { MakeThumbnail("SHORT.IMG", 128); }),
            "SHORT.IMG: not a picture: too short for a header");
  Bytes header = Header(639, 203);
  header.resize(1000);
  dir.Write("LIES.IMG", header);
  EXPECT_EQ(FailureOf([] { MakeThumbnail("LIES.IMG", 128); }),
            "LIES.IMG: not a picture: 1000 bytes, the header asks for 65286");
  mkfifo("FIFO.IMG", 0600);
  EXPECT_EQ(FailureOf([] { MakeThumbnail("FIFO.IMG", 128); }), "FIFO.IMG: not a regular file");
}

TEST(CompanionRules, ThumbnailsFitTheSizeInThePalettesMode) {
  struct Case {
    int width, height;
    // 0 writes no palette file, 48 a PIC.PAL checked against DAC colours, 17 one checked against
    // EGA colours.
    std::size_t paletteBytes;
    int size;
    std::uint32_t thumbWidth, thumbHeight;
  };
  // The longer side is brought down to the asked size and the other follows, rounded: 204 * 128 /
  // 640 = 40.8 gives 41, and 272 * 256 / 480 = 145.07 gives 145. With the EGA palette the
  // stretched height counts, so 219 * 128 / 404 = 69.4 gives 69.
  for (const Case& c : {
           Case{640, 204, 0, 128, 128, 41},
           Case{37, 23, 0, 128, 37, 23},  // never larger than the picture
           Case{272, 480, 48, 256, 145, 256},
           Case{404, 160, 17, 128, 128, 69},  // EGA: 160 rows shown as 219
           Case{404, 160, 17, 1024, 404, 219},
       }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    ScratchDir dir;
    // Every pixel has index 1, so scaling only ever mixes equal colours and the thumbnail can be
    // compared exactly, without a tolerance.
    dir.Write("PIC.IMG", MakeImage(c.width, c.height, [](int, int) { return 1; }));
    if (c.paletteBytes == 48) dir.Write("PIC.PAL", Bytes(48, 40));
    // All sixteen bytes after the first are 4, so the expected colour is the same whichever of
    // them index 1 picks.
    if (c.paletteBytes == 17)
      dir.Write("PIC.PAL", {16, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4});
    const Bytes png = MakeThumbnail("PIC.IMG", c.size);
    auto reader = PngReader::FromBytes(png, "thumb.png");
    EXPECT_EQ(reader->header().width, c.thumbWidth);
    EXPECT_EQ(reader->header().height, c.thumbHeight);
    const std::uint32_t expected = c.paletteBytes == 48   ? oracle::DacColour(40, 40, 40)
                                   : c.paletteBytes == 17 ? oracle::EgaColour(4)
                                                          : oracle::EgaColour(1);
    reader->ReadRgb(
        [&](std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t count,
            const std::uint8_t* rgb) {
          for (std::uint32_t i = 0; i < count; ++i) {
            // Packs the three bytes as 0xRRGGBB, the form of the expected colours. A failed ASSERT
            // leaves only the lambda, so each run of pixels reports at most its first mismatch.
            ASSERT_EQ(std::uint32_t{rgb[3 * i]} << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2],
                      expected);
          }
        },
        0);
  }
}

// A word that looks like an option and is none: one line naming it, with the option it was
// most likely meant to be, as the viewer's front door answers its own.
TEST(CompanionRules, AnUnknownOptionGetsTheNearestOne) {
  struct Case {
    const char* word;
    const char* said;
  };
  for (const Case& c : {
           Case{"--fir",
                "tarvenox-convert: --fir: not an option; did you mean --fit? (see --help)\n"},
           Case{"--FIT",
                "tarvenox-convert: --FIT: not an option; did you mean --fit? (see --help)\n"},
           Case{"--dos-name",
                "tarvenox-convert: --dos-name: not an option; did you mean --dos-names? (see "
                "--help)\n"},
           Case{"--verb",
                "tarvenox-convert: --verb: not an option; did you mean --verbose? (see --help)\n"},
           Case{"--frobnicate", "tarvenox-convert: --frobnicate: not an option (see --help)\n"},
           Case{"-x", "tarvenox-convert: -x: not an option (see --help)\n"},
           Case{"--\x1b[31m", "tarvenox-convert: --\\x1B[31m: not an option (see --help)\n"},
       }) {
    const char* argv[] = {"tarvenox-convert", "a.png", "B.IMG", c.word};
    const ParsedCommandLine parsed = ParseConvertCommandLine(4, argv);
    EXPECT_FALSE(parsed.command) << c.word;
    EXPECT_EQ(parsed.status, 2) << c.word;
    EXPECT_EQ(parsed.text, c.said);
  }
}

TEST(CompanionRules, CommandLineTellsTheDirectionAndRefusesTheRest) {
  struct Case {
    std::vector<const char*> args;
    int status;  // -1: a command to carry out
  };
  for (const Case& c : {
           Case{{"photo.png", "PHOTO.IMG", "--ega", "--dither", "--fit", "--force"}, -1},
           Case{{"CARD.IMG", "card.PNG", "--palette", "P.PAL", "--ega", "--aspect", "--screen"},
                -1},
           Case{{"--help"}, 0},
           Case{{"--version"}, 0},
           Case{{"a.png", "b.png"}, 2},
           Case{{"photo.jpg", "PHOTO.IMG"}, -1},  // the format is told by the contents
           Case{{"a.png"}, 2},
           Case{{"a.png", "B.IMG", "--screen"}, 2},
           Case{{"a.png", "B.IMG", "--palette", "P.PAL"}, 2},
           Case{{"A.IMG", "b.png", "--fit"}, 2},
           Case{{"A.IMG", "b.png", "--force"}, -1},  // a PNG is replaced only when forced too
           // -o for the one output, after INPUT alone.
           Case{{"a.png", "-o", "B.IMG"}, -1},
           Case{{"A.IMG", "--output", "b.png"}, -1},
           Case{{"a.png", "B.IMG", "-o", "C.IMG"}, 2},
           Case{{"-o", "C.IMG"}, 2},
           Case{{"a.png", "-o", "C.IMG", "--out", "d"}, 2},
           Case{{"A.IMG", "b.png", "--frobnicate"}, 2},
           Case{{"A.IMG", "b.png", "--palette"}, 2},
           Case{{"A.IMG", "b.png", "c"}, 2},
           // Many files into a directory, each one's direction by its contents.
           Case{{"a.png", "B.IMG", "c.jpg", "--out", "d", "-j", "3", "--dos-names"}, -1},
           Case{{"a.png", "--out", "d", "--palette", "P.PAL", "--fit", "--screen"}, -1},
           Case{{"--out", "d"}, 2},
           Case{{"a.png", "-", "--out", "d"}, 2},
           Case{{"a.png", "--out", "d", "-j", "0"}, 2},
           Case{{"a.png", "--out", "d", "-j", "129"}, 2},
           Case{{"a.png", "B.IMG", "-j", "2"}, 2},
           Case{{"a.png", "B.IMG", "--dos-names"}, 2},
           // Standard input and output; a picture never goes to standard output.
           Case{{"-", "B.IMG"}, -1},
           Case{{"-", "b.png"}, -1},
           Case{{"A.IMG", "-", "--aspect"}, -1},
           Case{{"-", "-"}, -1},
           Case{{"a.png", "-"}, 2},
           Case{{"-", "-", "--screen"}, 2},
           Case{{"A.IMG", "-", "--fit"}, 2},
           // Sizes and the background.
           Case{{"a.png", "B.IMG", "--size", "320x200"}, -1},
           Case{{"a.png", "B.IMG", "--width", "320", "--background", "#FF8000"}, -1},
           Case{{"a.png", "B.IMG", "--size", "320"}, 2},
           Case{{"a.png", "B.IMG", "--size", "0x200"}, 2},
           Case{{"a.png", "B.IMG", "--size", "320x-2"}, 2},
           Case{{"a.png", "B.IMG", "--width", "65536"}, 2},
           Case{{"a.png", "B.IMG", "--width", "320", "--size", "320x200"}, 2},
           Case{{"a.png", "B.IMG", "--width", "320", "--fit"}, 2},
           Case{{"a.png", "B.IMG", "--background", "mauve"}, 2},
           Case{{"A.IMG", "b.png", "--background", "white"}, 2},
           Case{{"A.IMG", "b.png", "--size", "10x10"}, 2},
       }) {
    std::vector<const char*> argv{"tarvenox-convert"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "");
    const ParsedCommandLine parsed =
        ParseConvertCommandLine(static_cast<int>(argv.size()), argv.data());
    EXPECT_EQ(parsed.command.has_value(), c.status < 0);
    if (c.status >= 0) {
      EXPECT_EQ(parsed.status, c.status);
    }
    if (c.status == 2) {
      EXPECT_TRUE(parsed.text.starts_with("tarvenox-convert: "));
      EXPECT_EQ(std::count(parsed.text.begin(), parsed.text.end(), '\n'), 1) << parsed.text;
    }
  }
  const char* args[] = {"tarvenox-convert", "card.img", "CARD.png", "--ega", "--palette", "X"};
  const auto parsed = ParseConvertCommandLine(6, args);
  ASSERT_TRUE(parsed.command);
  EXPECT_EQ(parsed.command->direction, ConvertCommand::Direction::PictureToPng);
  EXPECT_EQ(parsed.command->toPng.palette, "X");
  EXPECT_TRUE(parsed.command->toPng.ega);
  const char* toFile[] = {"tarvenox-convert", "a.png", "-o", "B.IMG", "--ega"};
  const auto output = ParseConvertCommandLine(5, toFile);
  ASSERT_TRUE(output.command);
  EXPECT_EQ(output.command->input, "a.png");
  EXPECT_EQ(output.command->output, "B.IMG");
  EXPECT_EQ(output.command->direction, ConvertCommand::Direction::ImageToPicture);
  const char* forced[] = {"tarvenox-convert", "a.png", "A.IMG", "--force"};
  const auto force = ParseConvertCommandLine(4, forced);
  ASSERT_TRUE(force.command);
  EXPECT_TRUE(force.command->toPicture.force);

  const char* many[] = {"tarvenox-convert", "a.png", "B.IMG",        "--out", "d",
                        "--size",           "64X48", "--background", "white"};
  const auto batch = ParseConvertCommandLine(9, many);
  ASSERT_TRUE(batch.command);
  EXPECT_EQ(batch.command->inputs, (std::vector<std::string>{"a.png", "B.IMG"}));
  EXPECT_EQ(batch.command->outDirectory, "d");
  EXPECT_EQ(batch.command->jobs, 0u);
  EXPECT_EQ(batch.command->toPicture.size, (AskedSize{64, 48}));
  EXPECT_EQ(batch.command->toPicture.background, 0xFFFFFFu);
  const char* wide[] = {"tarvenox-convert", "-", "B.IMG", "--width", "100"};
  const auto width = ParseConvertCommandLine(5, wide);
  ASSERT_TRUE(width.command);
  EXPECT_EQ(width.command->toPicture.size, (AskedSize{100, 0}));
  EXPECT_EQ(width.command->input, "-");
}

TEST(CompanionRules, ColoursByHexOrName) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> rgb;
  };
  // In the short form each digit is doubled, so #f80 becomes FF 88 00. The six-digit form may
  // leave out the #, and names ignore case.
  for (const Case& c : {
           Case{"#FF8000", 0xFF8000},
           Case{"ff8000", 0xFF8000},
           Case{"#f80", 0xFF8800},
           Case{"Black", 0x000000},
           Case{"white", 0xFFFFFF},
           Case{"grey", 0x808080},
           Case{"f80", std::nullopt},  // three digits only after a #
           Case{"#FF80001", std::nullopt},
           Case{"#GG0000", std::nullopt},
           Case{"", std::nullopt},
           Case{"#", std::nullopt},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseColour(c.text), c.rgb);
  }
}

TEST(CompanionRules, OutputsAreWholeOrNotThere) {
  ScratchDir dir;
  // The order of directory_iterator is unspecified, so the names are sorted to make two listings
  // comparable.
  auto listing = [] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  };
  dir.Write("OLD.IMG", {1, 2, 3});
  dir.Write("OLD.PAL", {4, 5, 6});
  // At 800x600 the picture is far over the size limit, so converting it without fit must fail.
  dir.Write("BIG.png", MakeRgbPng(800, 600, [](int x, int) { return x; }));
  const auto before = listing();
  // A failed conversion leaves the earlier files as they were, and no temporary file.
  EXPECT_NE(FailureOf([] { ConvertImageToPicture("BIG.png", "OLD.IMG", {}); }), "");
  // A picture named as its own palette file would be.
  ToPictureOptions fit;
  // With fit on, the size is no longer a reason to fail, which leaves the name as the only one.
  // The lower-case ending must be caught too.
  fit.fit = true;
  EXPECT_EQ(FailureOf([&] { ConvertImageToPicture("BIG.png", "OLD.pal", fit); }),
            "OLD.pal: the viewer passes over .PAL files; name the picture otherwise");
  EXPECT_EQ(listing(), before);
  // A name that cannot be replaced: the rename fails, and the temporary file goes too.
  std::filesystem::create_directory("TAKEN.IMG");
  // A regular file cannot be renamed over a directory, so this fails only after the bytes have
  // been written under the temporary name.
  EXPECT_NE(FailureOf([] { WriteOutputFile("TAKEN.IMG", Bytes(10, 1)); }), "");
  EXPECT_NE(FailureOf([] { WriteOutputFile("NO/SUCH/DIR.IMG", Bytes(10, 1)); }), "");
  // The directory was made by the test itself and has to go before the listing can equal the
  // earlier one.
  std::filesystem::remove("TAKEN.IMG");
  EXPECT_EQ(listing(), before);
  // A new file gets the mode any new file would.
  WriteOutputFile("NEW.IMG", Bytes(10, 1));
  struct stat info;
  ASSERT_EQ(stat("NEW.IMG", &info), 0);
  // The mask can be read only by setting it, so it is put back at once. It belongs to the whole
  // process: a file created by another thread in between would escape it.
  const mode_t mask = umask(0);
  umask(mask);
  // With a mask of 022 this expects 0644. A rename keeps the temporary file's mode, so one created
  // as private, 0600, would fail here.
  EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
}

}  // namespace

// /proc/self is resolved when the descriptors directory is opened, so a child made by fork
// that went through its parent's would open whatever its parent holds under the number of its
// own descriptor: here the parent's file, not the child's.
TEST(CompanionRules, AForkedChildOpensItsOwnFiles) {
  ScratchDir dir;
  dir.Write("own", {'o', 'w', 'n'});
  dir.Write("parents", {'p', 'a', 'r'});
  const OpenedRegular first = OpenRegularHostFile("own");
  ASSERT_GE(first.descriptor, 0);
  close(first.descriptor);
  const int held = open("parents", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(held);  // the child's next descriptor takes the number the parent holds "parents" by
    const OpenedRegular opened = OpenRegularHostFile("own");
    char bytes[4] = {};
    const bool own = opened.descriptor >= 0 && read(opened.descriptor, bytes, 4) == 3 &&
                     std::string(bytes, 3) == "own";
    _exit(own ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  close(held);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}
