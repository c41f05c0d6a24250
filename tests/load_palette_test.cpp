// Palette files judged by the screen: the colour that a pixel of each index shows at the key
// wait, and the message below the panel.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/adapter/console_font.h"
#include "platform/graphics.h"
#include "tests/support/oracles.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Colours = std::array<std::uint32_t, 16>;

using oracle::DefaultPalette;
using oracle::EgaColour;
constexpr int MessageColumn = 55;
constexpr int MessageRow = 25;
constexpr int PanelRow = 20;
// The shorter message has 15 characters, so its check also demands five blank cells after it.
constexpr int MessageCells = 20;  // as wide as the longer message

std::uint32_t Rgb(int red, int green, int blue) {
  return oracle::DacColour(red, green, blue);
}

// The cases expect these colours on either card, since the defaults are EGA register values even
// when the screen is a VGA one.
Colours DefaultColours() {
  Colours colours{};
  for (int i = 0; i < 16; ++i) colours[i] = EgaColour(DefaultPalette[i]);
  return colours;
}

Colours EgaColours(int (*value)(int index)) {
  Colours colours{};
  for (int i = 0; i < 16; ++i) colours[i] = EgaColour(value(i));
  return colours;
}

// A 17-byte EGA palette file.
Bytes EgaFile(int count, int (*entry)(int index)) {
  // The count goes in the first byte only; all 16 entries follow whatever it says, so the length
  // stays 17 and a case can put telling values beyond the count.
  Bytes bytes{static_cast<std::uint8_t>(count)};
  for (int i = 0; i < 16; ++i) bytes.push_back(static_cast<std::uint8_t>(entry(i)));
  return bytes;
}

// A 48-byte VGA palette file of the triples triple(i, 0..2).
Bytes VgaFile(int (*component)(int index, int primary)) {
  Bytes bytes;
  // Each index's three primaries lie together, in the order red, green, blue that VgaColours reads
  // them back in.
  for (int i = 0; i < 16; ++i) {
    for (int primary = 0; primary < 3; ++primary) {
      bytes.push_back(static_cast<std::uint8_t>(component(i, primary)));
    }
  }
  return bytes;
}

Colours VgaColours(int (*component)(int index, int primary)) {
  Colours colours{};
  for (int i = 0; i < 16; ++i) colours[i] = Rgb(component(i, 0), component(i, 1), component(i, 2));
  return colours;
}

// Triples distinct for every index and primary, so a swap or a misrouted index shows.
int DistinctTriple(int index, int primary) {
  // The largest value is 15 * 4 + 2 = 62, so each one fits in six bits and none is changed by
  // masking; index 5 gives 20, 21, 22.
  return index * 4 + primary;
}

// The array is taken by value and returned, so calls can be nested to replace several entries
// without touching the palette they start from.
Colours With(Colours colours, int index, std::uint32_t colour) {
  colours[index] = colour;
  return colours;
}

// A picture whose pixel x of each row shows index x.
Bytes EveryIndexImage() {
  return MakeImage(16, 2, [](int x, int) { return x; });
}

// Frames of 350 lines hold 25 rows of 14-line cells; the 480-line ones hold 30 rows of 16. The
// height also picks the font in ExpectCells.
int CellHeight(const ShownFrame& frame) {
  return frame.height == 350 ? 14 : 16;
}

// The frame's text cells from `column` on, against `text` written in `colour` (the cells
// beyond the text blank).
void ExpectCells(const ShownFrame& frame, int column, int row, std::string_view text, int cells,
                 std::uint8_t colour) {
  const int height = CellHeight(frame);
  for (int cell = 0; cell < cells; ++cell) {
    const std::uint8_t character =
        cell < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[cell]) : ' ';
    const std::uint8_t* glyph =
        height == 14 ? ConsoleFont8x14[character] : ConsoleFont8x16[character];
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < 8; ++x) {
        // The top bit of a glyph byte is the leftmost pixel. Past the end of the text no pixel
        // counts as lit, so those cells must be index 0 throughout; an empty text therefore checks
        // that nothing was written.
        const bool lit = cell < static_cast<int>(text.size()) && (glyph[y] & (0x80 >> x));
        const int px = (column - 1 + cell) * 8 + x;
        const int py = (row - 1) * height + y;
        // The comparison is of colour indices, not of shown colours, so a palette that recolours
        // an entry does not disturb it. A mismatch leaves this function alone; the calling test
        // goes on.
        ASSERT_EQ(At(frame, px, py), lit ? colour : 0)
            << "cell " << cell << " ('" << character << "') at " << px << "," << py;
      }
    }
  }
}

// The colour that a pixel of each index presents, read through the frame.
void ExpectShownColours(const ShownFrame& frame, const Colours& expected) {
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE("index " + std::to_string(i));
    // The pixel must hold its own index first, so that a wrong colour below can only come from the
    // palette and not from the picture's drawing.
    ASSERT_EQ(At(frame, i, 0), i);
    EXPECT_EQ(frame.colours[At(frame, i, 0)], expected[i]);
  }
}

// VgaForcedEga is a VGA card run with /e: it is expected to show 350 lines and to take the EGA
// form of the file.
enum class Mode { Vga, Ega, VgaForcedEga };

struct PaletteCase {
  const char* name;
  Mode mode;
  // No value means that no file is written, while a value of zero bytes writes an empty file; the
  // cases expect different messages for the two.
  std::optional<Bytes> paletteFile;  // A.PAL; none when empty
  const char* message;               // "" for none
  Colours colours;
  bool readOnly = false;
};

// GoogleTest finds this by its name and argument types, and prints the case's name in failures
// instead of its raw bytes.
void PrintTo(const PaletteCase& c, std::ostream* out) {
  *out << c.name;
}

class PaletteScreen : public testing::TestWithParam<PaletteCase> {};

TEST_P(PaletteScreen, ShowsColoursAndMessage) {
  const PaletteCase& c = GetParam();
  ScratchDir dir;
  dir.Write("A.IMG", EveryIndexImage());
  if (c.paletteFile) {
    dir.Write("A.PAL", *c.paletteFile);
    if (c.readOnly) {
      std::filesystem::permissions(dir.path() / "A.PAL", std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::group_read |
                                                             std::filesystem::perms::others_read);
    }
  }
  HeadlessDisplay display;
  RunOptions options;
  options.card = c.mode == Mode::Ega ? VideoCard::Ega : VideoCard::Vga;
  // One Esc ends the run at the first picture, which is why exactly one wait is expected below.
  display.Keys({keys::Esc});
  std::vector<std::string> arguments{"A.IMG"};
  if (c.mode == Mode::VgaForcedEga) arguments.push_back("/e");

  RunResult run = RunViewer(display, arguments, options);

  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(display.waits.size(), 1u);
  const ShownFrame& frame = display.waits[0];
  ASSERT_EQ(frame.height, c.mode == Mode::Vga ? 480 : 350);
  ExpectShownColours(frame, c.colours);
  {
    SCOPED_TRACE("message");
    // All 20 cells are compared for each case, so one with an empty message fails if any message
    // appears.
    ExpectCells(frame, MessageColumn, MessageRow, c.message, MessageCells, 14);
  }
  {
    SCOPED_TRACE("panel, in the colour of entry 7 after loading");
    ExpectCells(frame, MessageColumn, PanelRow, "A.IMG", 8, 7);
  }
}

int White(int) {
  return 63;
}
int Red(int) {
  return 4;
}

// An EGA card takes only 17 bytes and VGA mode only 48; other lengths give the message and the
// defaults. In EGA files entries past the count are ignored (count 1 leaves the 63s of 1 to 15
// unused), 255 keeps the default (index 6 stays 20), and other values lose their upper bits: entry
// 15 of the masking case is 64 + 60 = 124, which gives 60.
const PaletteCase PaletteCases[] = {
    {"NoFileVga", Mode::Vga, std::nullopt, "No palette data", DefaultColours()},
    {"NoFileEga", Mode::Ega, std::nullopt, "No palette data", DefaultColours()},
    {"VgaFormInEga", Mode::Ega, VgaFile([](int, int) { return 63; }), "Invalid palette data",
     DefaultColours()},
    {"EgaFormInVga", Mode::Vga, EgaFile(16, White), "Invalid palette data", DefaultColours()},
    {"EmptyVga", Mode::Vga, Bytes{}, "Invalid palette data", DefaultColours()},
    {"EmptyEga", Mode::Ega, Bytes{}, "Invalid palette data", DefaultColours()},
    {"EighteenBytesEga", Mode::Ega,
     [] {
       Bytes bytes = EgaFile(16, White);
       bytes.push_back(63);
       return bytes;
     }(),
     "Invalid palette data", DefaultColours()},
    {"FortyNineBytesVga", Mode::Vga,
     [] {
       Bytes bytes = VgaFile(DistinctTriple);
       bytes.push_back(63);
       return bytes;
     }(),
     "Invalid palette data", DefaultColours()},
    {"EgaCountZero", Mode::Ega, EgaFile(0, White), "", DefaultColours()},
    {"EgaCount255AsSixteen", Mode::Ega, EgaFile(255, [](int i) { return 63 - i; }), "",
     EgaColours([](int i) { return 63 - i; })},
    {"EgaCountOneBlueBackground", Mode::Ega, EgaFile(1, [](int i) { return i == 0 ? 1 : 63; }), "",
     With(DefaultColours(), 0, Rgb(0, 0, 42))},
    {"EgaEntry255LeftAtDefault", Mode::Ega,
     EgaFile(16, [](int i) { return i == 3 || i == 6 ? 255 : 63; }), "",
     With(With(EgaColours(White), 3, EgaColour(3)), 6, EgaColour(20))},
    {"EgaValuesMaskedToSixBits", Mode::Ega, EgaFile(16, [](int i) { return 64 + 4 * i; }), "",
     EgaColours([](int i) { return 4 * i; })},
    {"EgaEntry7RecoloursPanel", Mode::Ega, EgaFile(8, [](int i) { return i == 7 ? 4 : 255; }), "",
     With(DefaultColours(), 7, EgaColour(4))},
    {"VgaAllWhite", Mode::Vga, VgaFile([](int, int) { return 63; }), "",
     VgaColours([](int, int) { return 63; })},
    {"VgaDistinctTriples", Mode::Vga, VgaFile(DistinctTriple), "", VgaColours(DistinctTriple)},
    {"VgaIntensityMaskedToBlack", Mode::Vga, VgaFile([](int i, int primary) {
       // Only index 6 differs: its red is 64, whose low six bits are 0, and its green and blue are
       // 0, so black is expected among whites.
       return i != 6 ? 63 : primary == 0 ? 64 : 0;
     }),
     "", With(VgaColours([](int, int) { return 63; }), 6, 0)},
    {"ForcedEgaTakesEgaForm", Mode::VgaForcedEga, EgaFile(16, Red), "", EgaColours(Red)},
    {"ForcedEgaRejectsVgaForm", Mode::VgaForcedEga, VgaFile(DistinctTriple), "Invalid palette data",
     DefaultColours()},
    {"ReadOnlyFileApplied", Mode::Vga, VgaFile(DistinctTriple), "", VgaColours(DistinctTriple),
     true},
};

INSTANTIATE_TEST_SUITE_P(Palettes, PaletteScreen, testing::ValuesIn(PaletteCases),
                         [](const testing::TestParamInfo<PaletteCase>& param) {
                           // The name becomes the last part of the test's name, so each case needs
                           // its own, made of letters, digits and underscores.
                           return std::string(param.param.name);
                         });

// A palette named on the command line is looked for in each picture's directory, and its
// name wins over the picture's own.
TEST(PaletteFiles, NamedPaletteTakenFromEachPicturesDirectory) {
  ScratchDir dir;
  dir.Write("sub/A.IMG", EveryIndexImage());
  dir.Write("sub/B.IMG", EveryIndexImage());
  dir.Write("sub/GREY.PAL", VgaFile([](int i, int) { return 4 * i; }));
  // This file and the next are decoys: all white would mean that the picture's own palette won,
  // distinct triples that the named one came from the starting directory.
  dir.Write("sub/A.PAL", VgaFile([](int, int) { return 63; }));
  dir.Write("GREY.PAL", VgaFile(DistinctTriple));
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Esc});

  // The palette is named without its extension and the pattern is in lower case, and both must
  // still find the upper-case files.
  RunResult run = RunViewer(display, {"sub/*.img", "GREY"});

  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(display.waits.size(), 2u);
  for (const ShownFrame& frame : display.waits) {
    // The frame's address less that of the vector's first element is its position, 0 for A and 1
    // for B.
    SCOPED_TRACE("picture " + std::to_string(&frame - display.waits.data()));
    ExpectShownColours(frame, VgaColours([](int i, int) { return 4 * i; }));
    ExpectCells(frame, MessageColumn, MessageRow, "", MessageCells, 14);
  }
}

// Colours set for one picture are gone by the next, which keeps the defaults when it has no
// palette of its own.
TEST(PaletteFiles, NextPictureStartsFromDefaultColours) {
  ScratchDir dir;
  dir.Write("A.IMG", EveryIndexImage());
  dir.Write("A.PAL", EgaFile(16, White));
  dir.Write("B.IMG", EveryIndexImage());
  HeadlessDisplay display;
  RunOptions options;
  options.card = VideoCard::Ega;
  display.Keys({keys::Enter, keys::Esc});

  RunViewer(display, {"*.IMG"}, options);

  ASSERT_EQ(display.waits.size(), 2u);
  // Checking that A really turned white keeps the next check from passing merely because no
  // palette was ever applied.
  ExpectShownColours(display.waits[0], EgaColours(White));
  ExpectShownColours(display.waits[1], DefaultColours());
  ExpectCells(display.waits[1], MessageColumn, MessageRow, "No palette data", MessageCells, 14);
}

// An EGA file with count 0 changes no register, yet all of them are loaded again and the
// border goes to 0. The border is not in the frame, so this looks at the adapter itself.
PaletteRegisters registersAfterLoad;

// This takes and returns nothing, so its result leaves through registersAfterLoad. The registers
// are changed after InitGraph and before LoadPalette, to values that tell a kept register from a
// reset one.
void LoadCountZeroOverChangedRegisters() {
  std::int16_t driver = DriverEga;
  std::int16_t mode = ModeEgaHigh;
  InitGraph(driver, mode, "");
  IsVGA = false;
  TheAdapter().palette.value[3] = 33;
  TheAdapter().palette.border = 9;
  LoadPalette("ZERO.PAL");
  registersAfterLoad = TheAdapter().palette;
}

TEST(PaletteFiles, EgaCountZeroKeepsValuesAndClearsBorder) {
  ScratchDir dir;
  // The unused entries are all 63, so an entry applied despite the count would show in the
  // comparison.
  dir.Write("ZERO.PAL", EgaFile(0, White));
  HeadlessDisplay display;
  // Cleared first, so that a repeated run in the same process cannot pass on the registers of the
  // one before.
  registersAfterLoad = PaletteRegisters{};

  RunEntry(display, LoadCountZeroOverChangedRegisters);

  EXPECT_EQ(registersAfterLoad.border, 0);
  std::array<std::uint8_t, 16> expected = DefaultPalette;
  // Register 3 must keep the 33 set before the load: neither its default of 3 nor the file's 63
  // will do.
  expected[3] = 33;
  EXPECT_EQ(registersAfterLoad.value, expected);
}

}  // namespace
