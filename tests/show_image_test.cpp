#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "image/bit_image.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/text_cells.h"
#include "platform/graphics.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

int Pattern(int x, int y) {
  return (x + 3 * y + x / 8) % 16;
}

std::vector<std::uint8_t> Picture(int width, int height, long extraBytes = 0) {
  std::vector<std::uint8_t> image = MakeImage(width, height, Pattern);
  image.resize(static_cast<std::size_t>(static_cast<long>(image.size()) + extraBytes), 0x77);
  return image;
}

constexpr const char* AfterTheLastFile = "No more files.\n\n";

// ---- Which files are shown -----------------------------------------------------------------

struct ValidityCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  bool shown;
  int width = 0, height = 0;  // of a shown picture
  bool readOnly = false;
};

class ShowImageValidity : public testing::TestWithParam<ValidityCase> {};

TEST_P(ShowImageValidity, ShownOrPassedOver) {
  const ValidityCase& c = GetParam();
  ScratchDir dir;
  dir.Write("P.IMG", c.bytes);
  if (c.readOnly) {
    std::filesystem::permissions(dir.path() / "P.IMG", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  }
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunResult run = RunViewer(display, {"P.IMG"});

  // Either way the walk goes on to the end of the matches: a bad file never ends the show.
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AfterTheLastFile);
  if (!c.shown) {
    EXPECT_EQ(LastKey, 81);
    EXPECT_TRUE(display.waits.empty()) << "passed over, yet waited for a key";
    return;
  }
  EXPECT_EQ(LastKey, 13);
  ASSERT_EQ(display.waits.size(), 1u);
  const ShownFrame& frame = display.waits[0];
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) ASSERT_EQ(At(frame, x, y), Pattern(x, y)) << x << "," << y;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ShowImageValidity,
    testing::Values(ValidityCase{"ReadOnly", Picture(320, 200), true, 320, 200, true},
                    ValidityCase{"Exact320x200", Picture(320, 200), true, 320, 200},
                    ValidityCase{"OneByteLong", Picture(320, 200, 1), false},
                    ValidityCase{"OneByteShort", Picture(320, 200, -1), false},
                    ValidityCase{"LongerBy65536", Picture(320, 200, 65536), false},
                    ValidityCase{"HeaderOnly", Header(0, 0, 4), false},
                    ValidityCase{"Empty", {}, false},
                    ValidityCase{"OneByte", Header(0, 0, 1), false},
                    ValidityCase{"TwoBytes", Header(0, 0, 2), false},
                    ValidityCase{"ThreeBytes", Header(0, 0, 3), false}),
    [](const auto& file) { return std::string(file.param.name); });

// A display that removes a file while the program waits for a key, so that the walk finds a
// name whose file is gone by the time it is opened.
TEST(ShowImage, MissingFileIsPassedOver) {
  ScratchDir dir;
  dir.Write("A.IMG", Picture(8, 8));
  dir.Write("B.IMG", Picture(8, 8));
  HeadlessDisplay display;
  const std::filesystem::path doomed = dir.path() / "B.IMG";
  display.onPresent = [&](const FrameView&) { std::filesystem::remove(doomed); };
  display.Keys({keys::Enter});
  RunResult run = RunViewer(display, {"*.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, AfterTheLastFile);
  EXPECT_EQ(LastKey, 81);
  EXPECT_EQ(display.waits.size(), 1u);  // only A.IMG
}

// ---- The information panel -----------------------------------------------------------------

// The cells of `texts` (row, text) at column 55 compared with what the BIOS would draw there,
// but where the picture (`covered` pixels wide and high) lies over them, its pixels.
struct Covered {
  int width = 0, height = 0;
};
void ExpectPanel(const ShownFrame& frame, std::int16_t mode,
                 const std::vector<std::pair<int, std::string>>& texts, Covered covered = {}) {
  Adapter reference;
  reference.mode = mode == ModeEgaHigh ? VideoMode::Ega640x350 : VideoMode::Vga640x480;
  reference.frame.width = frame.width;
  reference.frame.height = frame.height;
  reference.frame.indices.assign(frame.indices.size(), 0);
  for (const auto& [row, text] : texts) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      DrawTextCell(reference, 55 + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), 7);
    }
  }
  const int cellHeight = mode == ModeEgaHigh ? 14 : 16;
  for (const auto& [row, text] : texts) {
    // The text's cells and the blank cells after it, to the end of the line.
    for (int column = 55; column <= 80; ++column) {
      for (int y = (row - 1) * cellHeight; y < row * cellHeight; ++y) {
        for (int x = (column - 1) * 8; x < column * 8; ++x) {
          const bool underPicture = x < covered.width && y < covered.height;
          ASSERT_EQ(At(frame, x, y),
                    underPicture ? Pattern(x, y) : reference.frame.indices[y * frame.width + x])
              << "row " << row << ", column " << column << ", pixel " << x << "," << y;
        }
      }
    }
  }
}

TEST(ShowImagePanel, TextsCellByCellInBothModes) {
  for (bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "EGA" : "VGA");
    ScratchDir dir;
    dir.Write("PICTURE.IMG", Picture(320, 200));
    HeadlessDisplay display;
    display.Keys({keys::Esc});
    std::vector<std::string> arguments = {"picture.img"};
    if (ega) arguments.push_back("/e");
    RunViewer(display, arguments);
    ASSERT_EQ(display.waits.size(), 1u);
    ExpectPanel(display.waits[0], ega ? ModeEgaHigh : ModeVgaHigh,
                {{20, "PICTURE.IMG"}, {22, "Width: 320  Height: 200"}, {23, "Size: 32006 bytes"}});
  }
}

// The panel is written before the picture is drawn: where the two meet, the picture wins.
TEST(ShowImagePanel, PictureCoversThePanelWhereTheyOverlap) {
  ScratchDir dir;
  // 440 pixels reach into column 55; 297 rows in the EGA mode cover row 20 and part of 22.
  dir.Write("A.IMG", Picture(440, 297));
  HeadlessDisplay display;
  display.Keys({keys::Esc});
  RunViewer(display, {"A.IMG", "/e"});
  ASSERT_EQ(display.waits.size(), 1u);
  ExpectPanel(display.waits[0], ModeEgaHigh,
              {{20, "A.IMG"}, {22, "Width: 440  Height: 297"}, {23, "Size: 65346 bytes"}},
              {440, 297});
}

// ---- The key wait --------------------------------------------------------------------------

struct KeyCase {
  const char* name;
  std::vector<KeyPress> keys;
  std::uint8_t lastKey;
  bool walkGoesOn;
};

class ShowImageKeys : public testing::TestWithParam<KeyCase> {};

TEST_P(ShowImageKeys, WaitEndsOnlyOnItsKeys) {
  const KeyCase& c = GetParam();
  ScratchDir dir;
  dir.Write("A.IMG", Picture(16, 16));
  HeadlessDisplay display;
  for (const KeyPress& key : c.keys) display.script.push_back({ScriptedInput::Kind::Key, key});
  RunResult run = RunViewer(display, {"A.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(LastKey, c.lastKey);
  // Every key of the script was read, each at a wait of its own, and no more.
  EXPECT_EQ(display.waits.size(), c.keys.size());
  EXPECT_TRUE(display.script.empty());
  EXPECT_EQ(run.console, c.walkGoesOn ? AfterTheLastFile : "");
}

constexpr KeyPress CapitalA{.place = KeyPlace::A, .shift = true, .letter = 'a', .character = 'A'};
constexpr KeyPress Up{.place = KeyPlace::Up};
constexpr KeyPress F1{.place = KeyPlace::F1};
// The characters with the codes of Right and Left.
constexpr KeyPress CapitalM{.place = KeyPlace::M, .shift = true, .letter = 'm', .character = 'M'};
constexpr KeyPress CapitalK{.place = KeyPlace::K, .shift = true, .letter = 'k', .character = 'K'};

INSTANTIATE_TEST_SUITE_P(
    Keys, ShowImageKeys,
    testing::Values(
        KeyCase{"OthersIgnoredThenEnter", {keys::LetterA, CapitalA, Up, F1, keys::Enter}, 13, true},
        KeyCase{"PgDn", {keys::PgDn}, 81, true}, KeyCase{"CapitalQ", {keys::CapitalQ}, 81, true},
        KeyCase{"F10", {keys::F10}, 68, false}, KeyCase{"CapitalD", {keys::CapitalD}, 68, false},
        KeyCase{"AltX", {keys::AltX}, 45, false}, KeyCase{"Minus", {keys::Minus}, 45, false},
        KeyCase{"Esc", {keys::LetterA, keys::Esc}, 27, false},
        KeyCase{"Space", {keys::Space}, 32, true}, KeyCase{"Right", {keys::Right}, 77, true},
        KeyCase{"LetterQ", {keys::LetterQ}, 113, false},
        // Left goes back, and there is nothing before the first picture.
        KeyCase{
            "LookalikesAndLeftIgnored", {CapitalM, CapitalK, keys::Left, keys::Enter}, 13, true}),
    [](const auto& key) { return std::string(key.param.name); });

}  // namespace
