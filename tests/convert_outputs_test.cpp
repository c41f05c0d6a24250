// Where the converter writes a picture and its palette: the pair the viewer sees under the
// same names, a long name told by its alias, and never a palette file that another picture
// shows in, unless forced.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "companions/common/failure.h"
#include "companions/convert/image_to_picture.h"
#include "tests/support/oracles.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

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
  std::sort(files.begin(), files.end());
  return files;
}

ToPictureOptions Forced(bool force) {
  ToPictureOptions options;
  options.force = force;
  return options;
}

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
  dir.Write("in.png", MakeRgbPng(8, 4, [](int x, int) { return x < 4 ? 0x102030u : 0xF0E0D0u; }));
  dir.Write("other.png",
            MakeRgbPng(8, 4, [](int x, int) { return x < 4 ? 0x800000u : 0x00C000u; }));
}

TEST(ConvertOutputs, AnotherPicturesPaletteIsNeverReplacedUnlessForced) {
  ScratchDir dir;
  WriteSources(dir);
  ASSERT_TRUE(ConvertImageToPicture("other.png", "ROSE.IMG", {}).empty());
  const auto before = Contents();
  EXPECT_EQ(FailureOf("ROSE.PIC"),
            "ROSE.PIC: would replace ROSE.PAL, the palette of the picture ROSE.IMG; name the "
            "output otherwise, or use --force");
  EXPECT_EQ(Contents(), before);
  // The same conversion again replaces its own two files.
  EXPECT_EQ(FailureOf("ROSE.IMG"), "");
  EXPECT_NE(ReadBytes("ROSE.PAL"), before[1].second);
  EXPECT_EQ(FailureOf("ROSE.PIC", true), "");
  EXPECT_TRUE(std::filesystem::exists("ROSE.PIC"));
}

TEST(ConvertOutputs, WhoseColoursWouldBeLostByTheViewersRule) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, Bytes>> before;
    std::string output;
    std::string refusedFor;  // the picture named in the refusal; "" when it is written
  };
  const Bytes picture = MakeFilledImage(8, 4, 3);
  const Bytes palette(48, 7);
  for (const Case& c : std::vector<Case>{
           {"a long-named picture, by its alias",
            {{"rose photo.img", picture}, {"rose photo.pal", palette}},
            "rose photo.pic",
            "rose photo.img"},
           {"a lower-case picture, without regard to case",
            {{"rose.img", picture}, {"ROSE.PAL", palette}},
            "ROSE.PIC",
            "rose.img"},
           {"a file the viewer passes over is no picture",
            {{"ROSE.IMG", Bytes(picture.begin(), picture.end() - 1)}, {"ROSE.PAL", palette}},
            "ROSE.PIC",
            ""},
           {"a picture of no extension",
            {{"ROSE", picture}, {"ROSE.PAL", palette}},
            "rose.pic",
            "ROSE"},
           {"a palette nobody takes", {{"ROSE.PAL", palette}}, "ROSE.PIC", ""},
           {"the picture named as the output is replaced",
            {{"ROSE.IMG", picture}, {"ROSE.PAL", palette}},
            "ROSE.IMG",
            ""},
       }) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    WriteSources(dir);
    for (const auto& [name, bytes] : c.before) dir.Write(name, bytes);
    const auto before = Contents();
    const std::string failure = FailureOf(c.output);
    if (c.refusedFor.empty()) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_NE(failure.find("the palette of the picture " + c.refusedFor + ";"), std::string::npos)
          << failure;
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
  ASSERT_EQ(palette.size(), 48u);
  HeadlessDisplay display;
  RunViewer(display, {"MYPIC~1.IMG"});
  ASSERT_FALSE(display.waits.empty());
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(display.waits.front().colours[i],
              oracle::DacColour(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]));
  }
  // Once more: the same two files, no second palette.
  ConvertImageToPicture("other.png", "My Pic.IMG", {});
  EXPECT_EQ(Contents().size(), 4u);

  // No palette name pairs with a long extension (PHOTO~1.IMA would look for PHOTO~1.PAL).
  const auto before = Contents();
  EXPECT_EQ(FailureOf("PHOTO.IMAGE"),
            "PHOTO.IMAGE: the viewer shows it as PHOTO~1.IMA, and no palette file beside it "
            "would be its own; name the picture in 8.3 form, such as PHOTO.IMA");
  EXPECT_NE(FailureOf(".hidden.img"), "");
  EXPECT_EQ(FailureOf("x y.palette"),
            "x y.palette: the viewer passes over .PAL files; name the picture otherwise");
  EXPECT_EQ(Contents(), before);
}

}  // namespace
