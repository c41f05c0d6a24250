// Where a file stops being a picture, pinned from the outside with the numbers written out:
// every program that decides it (the viewer, its --check, the converter both ways and the
// thumbnailer) gets the same file and must give the same answer, so none of them can drift
// from the limits or from the others without a case failing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "companions/common/failure.h"
#include "companions/common/png_reader.h"
#include "companions/common/shown_picture.h"
#include "companions/convert/fit.h"
#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"
#include "companions/thumbnailer/thumbnail.h"
#include "image/picture_rule.h"
#include "tests/support/failure_of.h"
#include "tests/support/oracles.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Limit {
  const char* name;
  std::uint16_t lastColumn, lastRow;
  std::size_t length;  // of the file
  bool shown;
  // What --check says after the length, and why the companions refuse it ("" when shown).
  const char* check;
  const char* refusal;
  // The file is as long as its header asks, so a PNG of its size is made into a picture
  // exactly when the viewer shows the file.
  bool wholeSize;
};

void PrintTo(const Limit& c, std::ostream* out) {
  *out << c.name;
}

std::string SizeText(const Limit& c) {
  return std::to_string(c.lastColumn + 1) + "x" + std::to_string(c.lastRow + 1);
}

// The header, then bytes that differ from row to row and plane to plane.
Bytes FileOf(const Limit& c) {
  Bytes file = Header(c.lastColumn, c.lastRow, c.length);
  for (std::size_t i = 4; i < file.size(); ++i)
    file[i] = static_cast<std::uint8_t>(i * 37 + i / 91);
  return file;
}

// Runs the viewer on one file with Enter as the key, and returns the frame it waited on, if
// it showed the file.
std::optional<ShownFrame> Viewed(const std::string& name) {
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  const RunResult run = RunViewer(display, {name});
  // Either way the walk goes on to the end of the matches.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "No more files.\n\n");
  if (display.waits.empty()) {
    EXPECT_EQ(LastKey, 81);
    return std::nullopt;
  }
  EXPECT_EQ(LastKey, 13);
  EXPECT_EQ(display.waits.size(), 1u);
  return display.waits.front();
}

class PictureLimits : public testing::TestWithParam<Limit> {};

TEST_P(PictureLimits, EveryProgramAgrees) {
  const Limit& c = GetParam();
  ScratchDir dir;
  const Bytes file = FileOf(c);
  dir.Write("P.IMG", file);
  const int width = c.lastColumn + 1, height = c.lastRow + 1;
  const std::string refusal = c.shown ? "" : std::string("P.IMG: ") + c.refusal;

  // The viewer, and what it shows: the picture's own pixels, every row on the VGA screen.
  const std::optional<ShownFrame> frame = Viewed("P.IMG");
  EXPECT_EQ(frame.has_value(), c.shown);
  if (frame) {
    ASSERT_EQ(frame->height, 480);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        ASSERT_EQ(At(*frame, x, y), oracle::PicturePixel(file, static_cast<std::uint32_t>(x),
                                                         static_cast<std::uint32_t>(y)))
            << x << "," << y;
      }
    }
  }

  // --check, and its reason.
  {
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, {"--check", "P.IMG"}, hints);
    EXPECT_EQ(run.status, c.shown ? 0 : 1);
    EXPECT_TRUE(run.console.starts_with("P.IMG ")) << run.console;
    EXPECT_NE(run.console.find(" " + SizeText(c) + " "), std::string::npos) << run.console;
    EXPECT_TRUE(run.console.ends_with(" " + std::to_string(c.length) + " bytes  " + c.check + "\n"))
        << run.console;
    EXPECT_EQ(display.screensOpened, 0);
  }

  // The companions' reader, the thumbnailer and picture to PNG.
  EXPECT_EQ(FailureOf([&] {
              const Picture picture = ReadPicture("P.IMG");
              EXPECT_EQ(picture.width, width);
              EXPECT_EQ(picture.height, height);
            }),
            refusal);
  EXPECT_EQ(FailureOf([] { MakeThumbnail("P.IMG", 128); }), refusal);
  EXPECT_EQ(FailureOf([&] {
              const MadePng made = PngFromPicture("P.IMG", {});
              const auto reader = PngReader::FromBytes(made.png, "P.png");
              EXPECT_EQ(reader->header().width, static_cast<std::uint32_t>(width));
              EXPECT_EQ(reader->header().height, static_cast<std::uint32_t>(height));
            }),
            refusal);
  if (!c.wholeSize) return;

  // PNG to picture: a PNG of this size is made as it is exactly when the viewer shows the
  // size, and fitted to a size the viewer shows (itself, when it is one already).
  const PictureSize size{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)};
  EXPECT_EQ(!SizeRefusal(size).has_value(), c.shown) << SizeRefusal(size).value_or("");
  dir.Write("S.png", MakeRgbPng(width, height,
                                [](int x, int y) { return (x + y) % 3 ? 0xFFFFFFu : 0x2040C0u; }));
  const std::string madeFailure = FailureOf([] { ConvertImageToPicture("S.png", "OUT.IMG", {}); });
  EXPECT_EQ(madeFailure.empty(), c.shown) << madeFailure;
  if (c.shown) {
    EXPECT_TRUE(Viewed("OUT.IMG").has_value());
  }
  for (bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "fitted for EGA" : "fitted for VGA");
    const PictureSize fitted = FittedSize(size, ega);
    if (c.shown && !ega) {
      EXPECT_EQ(fitted, size);
    }
    EXPECT_LE(fitted.width, size.width);
    EXPECT_LE(fitted.height, size.height);
    EXPECT_FALSE(SizeRefusal(fitted).has_value()) << *SizeRefusal(fitted);
    ToPictureOptions fit;
    fit.fit = true;
    fit.ega = ega;
    fit.force = true;  // the VGA round's pair, replaced by the EGA round's
    EXPECT_EQ(FailureOf([&] { ConvertImageToPicture("S.png", "FIT.IMG", fit); }), "");
    const std::optional<ShownFrame> fittedFrame = Viewed("FIT.IMG");
    ASSERT_TRUE(fittedFrame.has_value()) << fitted.width << "x" << fitted.height;
    EXPECT_EQ(FailureOf([] { ReadPicture("FIT.IMG"); }), "");
  }
}

constexpr const char* Shown = "shown        palette: none";

INSTANTIATE_TEST_SUITE_P(
    Files, PictureLimits,
    testing::Values(
        Limit{"Smallest1x1", 0, 0, 10, true, Shown, "", true},
        // 65,518: the largest count a header gives within 65,521 (every count is 4k + 6).
        Limit{"Largest304x431", 303, 430, 65518, true, Shown, "", true},
        Limit{"Wide640x204", 639, 203, 65286, true, Shown, "", true},
        Limit{"Tall272x480", 271, 479, 65286, true, Shown, "", true},
        Limit{"Wide640x204OneByteShort", 639, 203, 65285, false,
              "passed over: 65285 bytes, the header asks for 65286",
              "not a picture: 65285 bytes, the header asks for 65286", false},
        // No header asks for 65,521 bytes: the longest file the length alone lets through.
        Limit{"Length65521", 303, 430, 65521, false,
              "passed over: 65521 bytes, the header asks for 65518",
              "not a picture: 65521 bytes, the header asks for 65518", false},
        // The smallest count above the limit; too tall as well, but the count is tested first.
        Limit{"Count65522", 0, 16378, 65522, false,
              "passed over: needs 65522 bytes, more than 65521",
              "not a picture: needs 65522 bytes, more than 65521", true},
        // 65,526: the one count within the screen that fits 16 bits and is still too many.
        Limit{"Count65526Of280x468", 279, 467, 65526, false,
              "passed over: needs 65526 bytes, more than 65521",
              "not a picture: needs 65526 bytes, more than 65521", true},
        Limit{"Count65526Of360x364", 359, 363, 65526, false,
              "passed over: needs 65526 bytes, more than 65521",
              "not a picture: needs 65526 bytes, more than 65521", true},
        // No header asks for 65,535 bytes either: files of that length with headers that
        // fit the limit and that do not.
        Limit{"Length65535Of640x204", 639, 203, 65535, false,
              "passed over: 65535 bytes, the header asks for 65286",
              "not a picture: 65535 bytes, the header asks for 65286", false},
        Limit{"Length65535Of280x468", 279, 467, 65535, false,
              "passed over: needs 65526 bytes, more than 65521",
              "not a picture: needs 65526 bytes, more than 65521", false},
        // 640x205 needs 65,606 bytes, more than 16 bits hold: refused at any length.
        Limit{"Length65536Of640x205", 639, 204, 65536, false,
              "passed over: needs 65606 bytes, more than 65521",
              "not a picture: needs 65606 bytes, more than 65521", false},
        Limit{"Wide640x205", 639, 204, 65606, false,
              "passed over: needs 65606 bytes, more than 65521",
              "not a picture: needs 65606 bytes, more than 65521", true},
        // 65,606 less 65,536: the count a 16-bit count would wrap round to.
        Limit{"Wide640x205Wrapped", 639, 204, 70, false,
              "passed over: needs 65606 bytes, more than 65521",
              "not a picture: needs 65606 bytes, more than 65521", false},
        Limit{"Tall273x480", 272, 479, 67206, false,
              "passed over: needs 67206 bytes, more than 65521",
              "not a picture: needs 67206 bytes, more than 65521", true},
        Limit{"LastColumn640", 640, 0, 330, false, "passed over: 641 pixels wide, more than 640",
              "not a picture: 641 pixels wide, more than 640", true},
        Limit{"LastRow480", 0, 480, 1930, false, "passed over: 481 rows, more than 480",
              "not a picture: 481 rows, more than 480", true}),
    [](const auto& limit) { return std::string(limit.param.name); });

// No header gives a count of 65,521 or 65,535, so the rule's own edge is pinned on the rule:
// 65,521 bytes is the largest block taken, whatever the count's 16 bits could hold.
TEST(PictureRule, TheLargestBlockIs65521Bytes) {
  EXPECT_EQ(PictureFaultOf(65521, 0, 0, 65521), PictureFault::None);
  EXPECT_EQ(PictureFaultOf(65522, 0, 0, 65522), PictureFault::TooManyBytes);
  EXPECT_EQ(PictureFaultOf(65535, 0, 0, 65535), PictureFault::TooManyBytes);
  EXPECT_EQ(PictureFaultOf(0, 0, 0, 0), PictureFault::TooManyBytes);
  EXPECT_TRUE(MayBePicture(65521));
  EXPECT_FALSE(MayBePicture(65522));
  EXPECT_FALSE(MayBePicture(3));
  EXPECT_EQ(LengthRefusal(4), std::nullopt);
  EXPECT_EQ(LengthRefusal(3), "not a picture: too short for a header");
}

}  // namespace
