// Where the converter writes a picture and its palette: the pair the viewer sees under the
// same names, a long name told by its alias, and never a palette file that another picture
// shows in, unless forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/inotify.h>
#include <unistd.h>

#include "companions/common/failure.h"
#include "companions/convert/batch.h"
#include "companions/convert/image_to_picture.h"
#include "companions/convert/standard_streams.h"
#include "tests/support/oracles.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that is missing or can't be opened reads as no bytes, the same as an empty one, so a test
// that cares about the difference has to ask for the file's existence as well.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every file of the directory with its bytes.
std::vector<std::pair<std::string, Bytes>> Contents() {
  std::vector<std::pair<std::string, Bytes>> files;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    files.emplace_back(entry.path().filename().string(), ReadBytes(entry.path()));
  }
  // The directory is walked in no set order, so the sort is what lets two calls be compared with
  // ==. It goes by byte values: upper-case names come before lower-case ones.
  std::sort(files.begin(), files.end());
  return files;
}

ToPictureOptions Forced(bool force) {
  ToPictureOptions options;
  options.force = force;
  return options;
}

// Runs the conversion of in.png for real and returns the message of its Failure, or "" when it
// went through. A check against "" therefore also leaves the new files behind for the lines after
// it. Exceptions of other types pass through and fail the test, and the notes of a successful
// conversion are dropped.
std::string FailureOf(const std::string& output, bool force = false) {
  try {
    ConvertImageToPicture("in.png", output, Forced(force));
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// Two PNGs of other colours, so that each conversion's palette file differs from the other's.
void WriteSources(const ScratchDir& dir) {
  // Columns 0 to 3 have one colour and 4 to 7 the other, so each source has just two colours, and
  // none of them occurs in the other source.
  dir.Write("in.png", MakeRgbPng(8, 4, [](int x, int) { return x < 4 ? 0x102030u : 0xF0E0D0u; }));
  dir.Write("other.png",
            MakeRgbPng(8, 4, [](int x, int) { return x < 4 ? 0x800000u : 0x00C000u; }));
}

TEST(ConvertOutputs, AnotherPicturesPaletteIsNeverReplacedUnlessForced) {
  ScratchDir dir;
  WriteSources(dir);
  ASSERT_TRUE(ConvertImageToPicture("other.png", "ROSE.IMG", {}).empty());
  const auto before = Contents();
  // ROSE.PIC itself does not exist yet. It is refused only because its palette would be ROSE.PAL,
  // which ROSE.IMG already shows in.
  EXPECT_EQ(FailureOf("ROSE.PIC"),
            "ROSE.PIC: would replace ROSE.PAL, the palette of the picture ROSE.IMG; name the "
            "output otherwise, or use --force");
  // Comparing names and bytes of the whole directory also shows that a refusal leaves no
  // half-written or temporary file behind.
  EXPECT_EQ(Contents(), before);
  // The same conversion again replaces its own two files only when forced.
  EXPECT_EQ(FailureOf("ROSE.IMG"), "ROSE.IMG: exists; use --force to replace it");
  EXPECT_EQ(Contents(), before);
  EXPECT_EQ(FailureOf("ROSE.IMG", true), "");
  // In sorted order the directory was ROSE.IMG, ROSE.PAL, in.png, other.png, so before[1] is the
  // palette made from other.png. The forced run on in.png must have changed it.
  EXPECT_NE(ReadBytes("ROSE.PAL"), before[1].second);
  EXPECT_EQ(FailureOf("ROSE.PIC", true), "");
  EXPECT_TRUE(std::filesystem::exists("ROSE.PIC"));
}

// The names that came into the directory watched by `watch`, in the order they came.
std::vector<std::string> NamesMovedIn(int watch) {
  std::vector<std::string> names;
  // The records are read in place through a cast pointer, so the buffer needs the alignment of
  // inotify_event. There is one read only, so it must also have room for all the events of a
  // conversion.
  alignas(inotify_event) char events[64 * 1024];
  // With nothing queued, the non-blocking read gives -1, the loop below does not run and the list
  // comes back empty.
  const ssize_t got = read(watch, events, sizeof events);
  for (ssize_t at = 0; at < got;) {
    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
    if (event->mask & IN_MOVED_TO) names.emplace_back(event->name);
    // The name follows the fixed part of the record and is padded with zero bytes. `len` counts
    // that padding, so the step lands on the next record.
    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
  }
  return names;
}

// The palette goes into place before its picture, new or replaced: a viewer that finds the
// new picture finds its new palette too, never the old one or none.
TEST(ConvertOutputs, ThePaletteGoesInBeforeItsPicture) {
  ScratchDir dir;
  WriteSources(dir);
  // The order matters: the second pass replaces the pair that the first one left in the same
  // directory.
  for (const bool replacing : {false, true}) {
    SCOPED_TRACE(replacing ? "replacing" : "new");
    // A fresh watch for each pass keeps the first pass's events out of the second. IN_NONBLOCK
    // makes a pass without events fail its check instead of waiting for ever.
    const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    // Only renames into the directory are reported. A file written directly under its final name
    // would not show up, so the test also requires that both files are moved into place.
    ASSERT_GE(inotify_add_watch(watch, ".", IN_MOVED_TO), 0);
    EXPECT_EQ(FailureOf("ROSE.IMG", replacing), "");
    // A replaced one is exchanged with the old file: that one comes in under the temporary
    // name.
    std::vector<std::string> placed;
    for (const std::string& name : NamesMovedIn(watch)) {
      if (!name.starts_with(".")) placed.push_back(name);
    }
    close(watch);
    EXPECT_EQ(placed, (std::vector<std::string>{"ROSE.PAL", "ROSE.IMG"}));
  }
}

TEST(ConvertOutputs, WhoseColoursWouldBeLostByTheViewersRule) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> before;
    std::string output;
    std::string refusal;  // what the refusal says, in part; "" when it is written
    bool force = false;
  };
  const Bytes picture = MakeFilledImage(8, 4, 3);
  // Sixteen colours of three bytes each, the size of a VGA palette file.
  const Bytes palette(48, 7);
  // Each case lists the files already there, then the output asked for. A picture one byte short
  // counts as no picture, so its palette gets the plain "exists" refusal. ROSE.PIC beside rose.img
  // and rose.pal would overwrite nothing, yet is refused: the new ROSE.PAL matches the viewer's
  // upper-case name exactly and would win over rose.pal.
  for (const Case& c : std::vector<Case>{
           {"a long-named picture, by its alias",
            {{"rose photo.img", picture}, {"rose photo.pal", palette}},
            "rose photo.pic",
            "the palette of the picture rose photo.img;"},
           {"a lower-case picture, without regard to case",
            {{"rose.img", picture}, {"ROSE.PAL", palette}},
            "ROSE.PIC",
            "the palette of the picture rose.img;"},
           {"a file the viewer passes over is no picture",
            {{"ROSE.IMG", Bytes(picture.begin(), picture.end() - 1)}, {"ROSE.PAL", palette}},
            "ROSE.PIC",
            "ROSE.PAL: exists; use --force"},
           {"... which --force replaces",
            {{"ROSE.IMG", Bytes(picture.begin(), picture.end() - 1)}, {"ROSE.PAL", palette}},
            "ROSE.PIC",
            "",
            true},
           {"a picture of no extension",
            {{"ROSE", picture}, {"ROSE.PAL", palette}},
            "rose.pic",
            "the palette of the picture ROSE;"},
           {"a palette nobody takes, unforced",
            {{"ROSE.PAL", palette}},
            "ROSE.PIC",
            "ROSE.PAL: exists; use --force"},
           {"a palette nobody takes, forced", {{"ROSE.PAL", palette}}, "ROSE.PIC", "", true},
           {"the picture named as the output, unforced",
            {{"ROSE.IMG", picture}, {"ROSE.PAL", palette}},
            "ROSE.IMG",
            "ROSE.IMG: exists; use --force"},
           {"the picture named as the output, forced",
            {{"ROSE.IMG", picture}, {"ROSE.PAL", palette}},
            "ROSE.IMG",
            "",
            true},
           {"a new palette that the exact name makes another picture's own",
            {{"rose.img", picture}, {"rose.pal", palette}},
            "ROSE.PIC",
            "its palette ROSE.PAL would take the place of rose.pal as the palette of the "
            "picture rose.img;"},
           {"... which --force writes",
            {{"rose.img", picture}, {"rose.pal", palette}},
            "ROSE.PIC",
            "",
            true},
           {"a new palette beside a picture that has none takes nothing from it",
            {{"rose.img", picture}},
            "ROSE.PIC",
            ""},
       }) {
    SCOPED_TRACE(c.what);
    // A new directory for every case, so that no case sees the files of the one before.
    ScratchDir dir;
    WriteSources(dir);
    for (const auto& [name, bytes] : c.before) dir.Write(name, bytes);
    const auto before = Contents();
    const std::string failure = FailureOf(c.output, c.force);
    if (c.refusal.empty()) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_NE(failure.find(c.refusal), std::string::npos) << failure;
      // The snapshot was taken after the case's own files were written, so any change here comes
      // from the refused conversion.
      EXPECT_EQ(Contents(), before);
    }
  }
}

TEST(ConvertOutputs, LongNamesPairAsTheViewerPairsThem) {
  ScratchDir dir;
  WriteSources(dir);
  const std::vector<std::string> notes = ConvertImageToPicture("in.png", "My Pic.IMG", {});
  EXPECT_EQ(notes, std::vector<std::string>{
                       "the viewer shows My Pic.IMG as MYPIC~1.IMG, with My Pic.PAL as its "
                       "palette"});
  const Bytes palette = ReadBytes("My Pic.PAL");
  // Stops the test here if the size is wrong, since the loop below reads up to palette[47].
  ASSERT_EQ(palette.size(), 48u);
  HeadlessDisplay display;
  // The viewer is given the alias from the note, not the long name, so the colours checked below
  // show that the alias leads to My Pic.PAL.
  RunViewer(display, {"MYPIC~1.IMG"});
  ASSERT_FALSE(display.waits.empty());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(display.waits.front().colours[i],
              oracle::DacColour(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
  }
  // Once more, forced: the same two files, no second palette.
  ConvertImageToPicture("other.png", "My Pic.IMG", Forced(true));
  // The four are in.png, other.png, My Pic.IMG and My Pic.PAL.
  EXPECT_EQ(Contents().size(), 4u);

  // No palette name pairs with a long extension (PHOTO~1.IMA would look for PHOTO~1.PAL).
  const auto before = Contents();
  EXPECT_EQ(FailureOf("PHOTO.IMAGE"),
            "PHOTO.IMAGE: the viewer shows it as PHOTO~1.IMA, and no palette file beside it "
            "would be its own; name the picture in 8.3 form, such as PHOTO.IMA");
  // Only the refusal itself is checked here, not its wording.
  EXPECT_NE(FailureOf(".hidden.img"), "");
  // Cut to three letters, the extension .palette becomes .PAL, which the viewer takes for a
  // palette and not for a picture.
  EXPECT_EQ(FailureOf("x y.palette"),
            "x y.palette: the viewer passes over .PAL files; name the picture otherwise");
  EXPECT_EQ(Contents(), before);
}

// The name and refusal of each planned file, as "name" or "!refusal".
std::vector<std::string> Planned(const std::vector<BatchItem>& plan) {
  std::vector<std::string> names;
  for (const BatchItem& item : plan) {
    // Directories are dropped from planned names but stay in the refusals, and the "!" keeps a
    // refusal from passing for a file name.
    names.push_back(item.refusal.empty() ? std::filesystem::path(item.output).filename().string()
                                         : "!" + item.refusal);
  }
  return names;
}

TEST(ConvertOutputs, ABatchKeepsNamesAndRefusesTwoToOne) {
  ScratchDir dir;
  WriteSources(dir);
  dir.Write("CARD.IMG", MakeFilledImage(8, 4, 3));
  std::filesystem::create_directory("out");
  dir.Write("in.jpg", ReadBytes("in.png"));  // a PNG by its contents, whatever its name
  dir.Write("IN.png", ReadBytes("in.png"));
  // The first input to claim an output keeps it: in.png takes in.IMG, so in.jpg is refused. IN.png
  // is refused too, although IN.IMG differs from in.IMG in case. A missing input is refused in its
  // own place and the rest are still planned.
  EXPECT_EQ(Planned(PlanBatch({"in.png", "CARD.IMG", "other.png", "in.jpg", "IN.png", "none.png"},
                              "out", false, false)),
            (std::vector<std::string>{
                "in.IMG", "CARD.png", "other.IMG",
                "!out/in.IMG: already the output of in.png in this batch; in.jpg is not "
                "converted",
                "!out/IN.IMG: already the output of in.png in this batch; IN.png is not "
                "converted",
                "!none.png: No such file or directory"}));
  // Outputs that are inputs of the same batch.
  dir.Write("in.IMG", MakeFilledImage(8, 4, 3));
  // Each of the two would be written over the other, one in each direction, so both are refused
  // and neither input is lost.
  EXPECT_EQ(Planned(PlanBatch({"in.png", "in.IMG"}, ".", false, false)),
            (std::vector<std::string>{"!./in.IMG: is in.IMG, an input of this batch",
                                      "!./in.png: is in.png, an input of this batch"}));
}

TEST(ConvertOutputs, DosNamesAreUniqueAndTakeNoOtherPicturesPalette) {
  ScratchDir dir;
  WriteSources(dir);
  for (const char* name : {"holiday photo 1.png", "holiday photo 2.png", "Holiday.png"}) {
    dir.Write(name, ReadBytes("in.png"));
  }
  // Another picture already in the directory, its palette HOLIDA~1.PAL.
  dir.Write("out/HOLIDA~1.PIC", MakeFilledImage(8, 4, 3));
  dir.Write("out/HOLIDA~1.PAL", Bytes(48, 7));
  const std::vector<std::string> inputs{"holiday photo 1.png", "holiday photo 2.png", "Holiday.png",
                                        "in.png", "in.png"};
  // HOLIDA~1.IMG is free as a name, but its palette would be HOLIDA~1.PAL, which belongs to
  // HOLIDA~1.PIC, so the numbers start at 2. HOLIDAY has seven characters and needs no number. The
  // second in.png gets IN~1.IMG, where a batch that keeps names would refuse it.
  EXPECT_EQ(Planned(PlanBatch(inputs, "out", true, false)),
            (std::vector<std::string>{"HOLIDA~2.IMG", "HOLIDA~3.IMG", "HOLIDAY.IMG", "IN.IMG",
                                      "IN~1.IMG"}));
  // A name made unique is never one the directory holds, forced or not.
  EXPECT_EQ(Planned(PlanBatch(inputs, "out", true, true)),
            (std::vector<std::string>{"HOLIDA~2.IMG", "HOLIDA~3.IMG", "HOLIDAY.IMG", "IN.IMG",
                                      "IN~1.IMG"}));
}

TEST(ConvertOutputs, DosNamesPastNineCutTheBaseToStayEightCharacters) {
  ScratchDir dir;
  WriteSources(dir);
  dir.Write("holiday photo.png", ReadBytes("in.png"));
  std::filesystem::create_directory("out");
  // The same input ten times over: each copy needs an output name of its own.
  const std::vector<std::string> inputs(10, "holiday photo.png");
  const std::vector<std::string> planned = Planned(PlanBatch(inputs, "out", true, false));
  ASSERT_EQ(planned.size(), 10u);
  EXPECT_EQ(planned[0], "HOLIDA~1.IMG");
  EXPECT_EQ(planned[8], "HOLIDA~9.IMG");
  // HOLIDA~10 would have nine characters, so the base loses one more letter: HOLID and ~10 make
  // eight.
  EXPECT_EQ(planned[9], "HOLID~10.IMG");
}

TEST(ConvertOutputs, DosNamesPassOverNamesThatAnotherFileOfTheDirectoryIs) {
  ScratchDir dir;
  WriteSources(dir);
  // DOS sees both as IN.IMG and OTHER.PAL: a second one would meet it on a DOS disk.
  dir.Write("out/in.img", MakeFilledImage(8, 4, 3));
  dir.Write("out/other.pal", Bytes(48, 7));
  // OTHER.IMG is free, but its palette would meet other.pal, so the picture's name has to change
  // as well. Force is on here and still does not let either name be reused.
  EXPECT_EQ(Planned(PlanBatch({"in.png", "other.png"}, "out", true, true)),
            (std::vector<std::string>{"IN~1.IMG", "OTHER~1.IMG"}));
}

TEST(ConvertOutputs, ABatchConvertsTheRestPastAFailure) {
  ScratchDir dir;
  WriteSources(dir);
  const Bytes png = ReadBytes("in.png");
  // Thirty bytes hold the 8-byte signature, the length, type and 13 data bytes of the IHDR chunk,
  // and one byte of its checksum. The file still starts like a PNG but can't be read as one.
  dir.Write("broken.png", Bytes(png.begin(), png.begin() + 30));
  dir.Write("CARD.IMG", MakeFilledImage(8, 4, 3));
  std::filesystem::create_directory("out");
  const auto plan =
      PlanBatch({"in.png", "broken.png", "CARD.IMG", "other.png"}, "out", true, false);
  char* text = nullptr;
  std::size_t length = 0;
  // open_memstream sets `text` and `length` for good only when the stream is flushed or closed, so
  // both are read after fclose. The buffer is then the caller's to free. The block below ends the
  // report while its stream is still open.
  std::FILE* said = open_memstream(&text, &length);
  {
    BatchReport report(plan.size(), false, said);
    RunBatch(plan, {}, {}, 3, report);
    report.Finish();
    EXPECT_EQ(report.failed(), 1u);
  }
  std::fclose(said);
  const std::string lines(text, length);
  std::free(text);
  // One line for the broken file and one for the summary.
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  EXPECT_TRUE(lines.starts_with("tarvenox-convert: broken.png: ")) << lines;
  EXPECT_TRUE(lines.ends_with("\ntarvenox-convert: 3 of 4 converted, 1 failed\n")) << lines;
  // The report was told that it does not write to a terminal, so no progress line may end up in
  // the text.
  EXPECT_EQ(lines.find('\r'), std::string::npos);
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator("out")) {
    made.push_back(entry.path().filename().string());
  }
  std::sort(made.begin(), made.end());
  // DOS names are on, hence the capitals, even for the PNG. Nothing is left of broken.png, neither
  // a picture nor a palette.
  EXPECT_EQ(made,
            (std::vector<std::string>{"CARD.PNG", "IN.IMG", "IN.PAL", "OTHER.IMG", "OTHER.PAL"}));
}

TEST(ConvertOutputs, ProgressOnATerminalIsDrawnOverAndCleared) {
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* said = open_memstream(&text, &length);
  {
    BatchReport report(2, true, said);
    report.Done({}, 0);
    report.Done({"b.png: broken"}, 1);
    report.Finish();
  }
  std::fclose(said);
  const std::string lines(text, length);
  std::free(text);
  // Each progress line starts with a carriage return and ends with the code that erases the rest
  // of the line, so a shorter text leaves nothing of a longer one. Before the failure message and
  // before the summary the line is wiped, so that they stand on lines of their own; after the
  // message the progress is drawn again.
  EXPECT_EQ(lines,
            "\rtarvenox-convert: 0 of 2\033[K\rtarvenox-convert: 1 of 2\033[K\r\033[K"
            "tarvenox-convert: b.png: broken\n\rtarvenox-convert: 2 of 2, 1 failed\033[K"
            "\r\033[Ktarvenox-convert: 1 of 2 converted, 1 failed\n");
}

TEST(ConvertOutputs, StandardInputIsReadUpToItsLimit) {
  // Nothing, exactly the limit of 10, one byte past it, and 3 MiB, which is more than a pipe holds
  // by default and is read with a limit of exactly its size.
  for (const std::size_t bytes :
       {std::size_t{0}, std::size_t{10}, std::size_t{11}, std::size_t{3} << 20}) {
    SCOPED_TRACE(bytes);
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // Keeps the test program's own standard input, to be put back after the read.
    const int saved = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    // The writer needs its own thread: with 3 MiB, write blocks once the pipe is full and goes on
    // only while the reader empties it.
    std::thread writer([&] {
      const Bytes data(bytes, 'x');
      std::size_t done = 0;
      while (done < data.size()) {
        const ssize_t wrote = write(ends[1], data.data() + done, data.size() - done);
        if (wrote <= 0) break;
        // A write to a pipe may take only part of the data, so the loop goes on from where the
        // last one stopped.
        done += static_cast<std::size_t>(wrote);
      }
      // Closing the write end is what gives the reader its end of input; without it the read would
      // wait for ever.
      close(ends[1]);
    });
    const std::size_t limit = bytes > 100 ? bytes : 10;
    std::string failure;
    Bytes read;
    try {
      read = ReadStandardInput(limit);
    } catch (const Failure& f) {
      failure = f.what();
    }
    // This also closes the last read end of the pipe, so a writer still blocked is not left
    // waiting there while join waits for it.
    dup2(saved, STDIN_FILENO);
    close(saved);
    writer.join();
    if (bytes == 11) {
      EXPECT_EQ(failure, "standard input: more than 10 bytes, too much to hold for converting");
    } else {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(read.size(), bytes);
    }
  }
}

}  // namespace
