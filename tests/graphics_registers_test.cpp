// The adapter's registers as the graphics operations set them: palette registers, colour
// registers, their defaults at each mode entry, and what the operations do while graphics is
// inactive.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/graphics.h"
#include "platform/machine/machine.h"
#include "tests/support/oracles.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

namespace {

using Palette = std::array<std::uint8_t, 16>;
// Registers 0 to 5 hold their own numbers, 6 holds 20, 7 holds 7 and 8 to 15 hold 56 to 63, as the
// expected rows below spell out. Index 6 therefore shows colour register 20, not 6.
constexpr Palette DefaultPalette = oracle::DefaultPalette;
constexpr const char* NotInitializedText =
    "Graphics Error: Graphics not initialized (use InitGraph)\n";

// v must lie in 0-63. Repeating the top two bits at the bottom lets the result reach both ends of
// a byte: 63 gives 252 | 3 = 255, and 32 gives 128 | 2 = 130.
std::uint32_t Expand(int v) {
  return static_cast<std::uint32_t>((v << 2) | (v >> 4));
}

// ---- Palette registers ---------------------------------------------------------------------

PaletteRecord record;
// The border starts at 5 so that the 0 expected afterwards must come from the call, even with a
// count of 0. The record is a global because this function takes no arguments.
void LoadRecordOverBorder() {
  TheAdapter().palette.border = 5;
  SetAllPaletteRegisters(record);
}

TEST(PaletteRegisters, AllRegistersTakeTheCountedNonNegativeValues) {
  struct Case {
    const char* name;
    std::uint8_t count;
    std::array<std::int8_t, 16> colours;
    Palette expected;
  };
  // In the last row entry 0 is -1, so register 0 keeps its 0; entry 1 loads 33; entry 2 is -128,
  // so register 2 keeps its 2. In the row for count 16, 127 is stored as 63 and 64 as 0.
  const Case cases[] = {
      {"count 0", 0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}, DefaultPalette},
      {"count 1",
       1,
       {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
       {9, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63}},
      // Bits above the six a register holds are dropped.
      {"count 16",
       16,
       {63, 62, 61, 127, 64, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
       {63, 62, 61, 63, 0, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0}},
      {"count 255 stops at 16",
       255,
       {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7},
       {7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}},
      {"negative entries keep their register",
       16,
       {-1, 33, -128, 33, -1, 33, -1, 33, -1, 33, -1, 33, -1, 33, -1, 33},
       {0, 33, 2, 33, 4, 33, 20, 33, 56, 33, 58, 33, 60, 33, 62, 33}},
  };
  // An empty body gives the colour registers as start-up leaves them, the reference for showing
  // that a palette load does not spill into them.
  const ColourRegisters defaults = RunWithGraphics([] {}).colours;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record.size = c.count;
    std::copy(c.colours.begin(), c.colours.end(), record.colours);
    Adapter adapter = RunWithGraphics(LoadRecordOverBorder);
    EXPECT_EQ(adapter.palette.value, c.expected);
    EXPECT_EQ(adapter.palette.border, 0);
    EXPECT_EQ(adapter.colours.rgb, defaults.rgb);  // nothing written past the 16 registers
  }
}

int registerNumber = 0;
int registerValue = 0;
void SetOneRegister() {
  SetPaletteRegister(registerNumber, registerValue);
}

TEST(PaletteRegisters, OneRegisterOnlyWithinItsRanges) {
  struct Case {
    int n;
    int value;
    bool applies;
    std::uint8_t stored;
  };
  // Register numbers 0-15 and values 0-127 are taken, and the value is then cut to six bits: 127
  // stores 63 and 64 stores 0. One step further, 128 is refused outright rather than stored as 0.
  const Case cases[] = {{0, 9, true, 9},   {15, 127, true, 63}, {7, 64, true, 0},
                        {16, 9, false, 0}, {-1, 9, false, 0},   {3, 128, false, 0},
                        {3, -1, false, 0}, {1000, 9, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.n) + ", value " + std::to_string(c.value));
    registerNumber = c.n;
    registerValue = c.value;
    Palette expected = DefaultPalette;
    // A refused call must leave the defaults as they were. The guard also keeps c.n from indexing
    // the array in those rows, where 16, -1 and 1000 lie outside it.
    if (c.applies) expected[c.n] = c.stored;
    EXPECT_EQ(RunWithGraphics(SetOneRegister).palette.value, expected);
  }
}

// ---- Colour registers ----------------------------------------------------------------------

std::array<int, 4> colourArguments{};
void SetOneColourRegister() {
  SetColourRegister(colourArguments[0], colourArguments[1], colourArguments[2], colourArguments[3]);
}

TEST(ColourRegisters, KeepSixBitsOfEachIntensityAndIgnoreOtherNumbers) {
  struct Case {
    std::array<int, 4> arguments;  // n, red, green, blue
    bool applies;
    std::array<std::uint8_t, 3> stored;
  };
  // Intensities above 63 are cut, not refused: 64 becomes 0 and 127 becomes 63. The register
  // number is treated the other way, so 256 changes nothing instead of wrapping round to register
  // 0.
  const Case cases[] = {{{0, 1, 2, 3}, true, {1, 2, 3}},
                        {{255, 63, 64, 127}, true, {63, 0, 63}},
                        {{100, 0, 32, 63}, true, {0, 32, 63}},
                        {{256, 1, 2, 3}, false, {}},
                        {{-1, 1, 2, 3}, false, {}}};
  const ColourRegisters defaults = RunWithGraphics([] {}).colours;
  for (const Case& c : cases) {
    SCOPED_TRACE("n " + std::to_string(c.arguments[0]));
    colourArguments = c.arguments;
    ColourRegisters expected = defaults;
    // The whole table is compared, so a write that lands on a neighbouring register shows up as
    // well as a missing one.
    if (c.applies) expected.rgb[c.arguments[0]] = c.stored;
    EXPECT_EQ(RunWithGraphics(SetOneColourRegister).colours.rgb, expected.rgb);
  }
}

TEST(ColourRegisters, IndexShowsItsOwnColourRegisterOncePaletteSelectsIt) {
  Adapter adapter = RunWithGraphics([] {
    // Palette register 6 selects colour register 20 by default; without this call the new colour
    // in register 6 would not appear at index 6.
    SetPaletteRegister(6, 6);
    SetColourRegister(6, 10, 20, 30);
  });
  // 10, 20 and 30 expand to 40, 81 and 121, giving 0x285179.
  EXPECT_EQ(ShownColours(adapter)[6], Expand(10) << 16 | Expand(20) << 8 | Expand(30));
}

// Every 6-bit intensity becomes 8 bits as (v << 2) | (v >> 4), in each component.
TEST(ColourRegisters, ShownColoursFollowTheExpansionForEveryValue) {
  // An adapter built by hand is enough, since ShownColours works from the registers passed to it;
  // no program has to run.
  Adapter adapter;
  for (int v = 0; v < 64; ++v) {
    SCOPED_TRACE(v);
    // Green runs from 63 down to 0 and blue is v with bits 0, 2 and 4 flipped, so both still pass
    // through the 64 values. The three differ from one another at each v, which makes swapped
    // components visible: v = 0 gives 0, 63 and 21.
    const int green = 63 - v;
    const int blue = v ^ 0x15;
    // Index 0 is pointed at colour register v, so each pass also looks up a different register.
    adapter.palette.value[0] = static_cast<std::uint8_t>(v);
    adapter.colours.rgb[v] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(green),
                              static_cast<std::uint8_t>(blue)};
    EXPECT_EQ(ShownColours(adapter)[0], Expand(v) << 16 | Expand(green) << 8 | Expand(blue));
  }
}

// ---- Defaults at a mode entry --------------------------------------------------------------

void ScribbleThenReset(std::int16_t mode) {
  Adapter& adapter = TheAdapter();
  // The values differ from what a mode entry sets: 12 against a cleared 0, 33, which the default
  // palette does not contain, and a border of 3 against 0. Whatever the reset missed would remain
  // visible, so the reset has to come last.
  std::fill(adapter.frame.indices.begin(), adapter.frame.indices.end(), 12);
  for (int n = 0; n < 16; ++n) SetPaletteRegister(n, 33);
  for (int n = 0; n < 256; ++n) SetColourRegister(n, 5, 6, 7);
  adapter.palette.border = 3;
  ResetGraphics(mode);
}

TEST(ModeEntry, ResetRestoresClearedScreenAndDefaultRegisters) {
  // The standard 16 colours, as the default palette shows them through the EGA colours.
  constexpr std::array<std::uint32_t, 16> StandardColours = {
      0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
      0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (std::int16_t mode : {ModeEgaHigh, ModeVgaHigh}) {
    SCOPED_TRACE(mode);
    // One run just starts the mode, the other scribbles and resets within it; equal colour
    // registers show that a reset restores what a start gives.
    const Adapter started = RunWithGraphics([] {}, mode);
    const Adapter reset = RunWithGraphics([mode] { ScribbleThenReset(mode); }, mode);
    const int heightPx = mode == ModeEgaHigh ? 350 : 480;
    EXPECT_EQ(reset.frame.width, 640);
    EXPECT_EQ(reset.frame.height, heightPx);
    EXPECT_EQ(reset.frame.indices.size(), 640u * heightPx);
    EXPECT_TRUE(std::all_of(reset.frame.indices.begin(), reset.frame.indices.end(),
                            [](std::uint8_t index) { return index == 0; }));
    EXPECT_EQ(reset.palette.value, DefaultPalette);
    EXPECT_EQ(reset.palette.border, 0);
    EXPECT_EQ(reset.colours.rgb, started.colours.rgb);  // as InitGraph left them
    // Colour registers 0-63: the EGA colours rgbRGB.
    for (int v = 0; v < 64; ++v) {
      SCOPED_TRACE(v);
      const auto& rgb = reset.colours.rgb[v];
      EXPECT_EQ(oracle::DacColour(rgb[0], rgb[1], rgb[2]), oracle::EgaColour(v));
      // Multiples of 21 up to 63 are the four levels 0, 21, 42 and 63, which expand to 0x00, 0x55,
      // 0xAA and 0xFF.
      EXPECT_TRUE(rgb[0] % 21 == 0 && rgb[1] % 21 == 0 && rgb[2] % 21 == 0);
    }
    // Here palette and colour registers are checked together: index 6 selects register 20, binary
    // 010100 in rgbRGB order, so red is at two thirds and green at one third, or 0xAA5500.
    EXPECT_EQ(ShownColours(reset), StandardColours);
  }
}

// What the operations draw is cleared by the next mode set of either mode: a picture at the
// top, text at the bottom, and the two apart, each after a reset to the same mode.
TEST(ModeEntry, ResetClearsWhatWasDrawn) {
  const std::vector<std::uint8_t> picture = MakeFilledImage(640, 100, 9);
  for (std::int16_t mode : {ModeEgaHigh, ModeVgaHigh}) {
    SCOPED_TRACE(mode);
    // Looked at without TheAdapter(), which would count the whole frame as written.
    const auto cleared = [] {
      const Frame& frame = TheMachine().adapter.frame;
      return std::all_of(frame.indices.begin(), frame.indices.end(),
                         [](std::uint8_t index) { return index == 0; });
    };
    // The checks sit inside the program's body because each must see the frame between a reset and
    // the next drawing.
    RunWithGraphics(
        [&] {
          SetDirectScreenWriting(false);
          DrawBitImage(0, 0, picture, CopyPut);
          ResetGraphics(mode);
          EXPECT_TRUE(cleared());
          PlaceCursor(75, 25);
          WriteText("text");
          ResetGraphics(mode);
          EXPECT_TRUE(cleared());
          DrawBitImage(0, 200, picture, CopyPut);
          PlaceCursor(1, 1);
          WriteText("both");
          ResetGraphics(mode);
          EXPECT_TRUE(cleared());
        },
        mode);
  }
}

// ---- While graphics is inactive ------------------------------------------------------------

// Ways to have graphics inactive: never started, a start that failed, and after leaving.
enum class Inactive { NeverStarted, FailedStart, Left };
struct InactiveCase {
  const char* name;
  Inactive how;
};
constexpr InactiveCase InactiveCases[] = {{"never started", Inactive::NeverStarted},
                                          {"failed start", Inactive::FailedStart},
                                          {"after leaving", Inactive::Left}};

Inactive inactiveHow = Inactive::NeverStarted;
void (*inactiveBody)() = nullptr;
bool bodyFinished = false;
Adapter adapterBefore;
void MakeInactiveThenRunBody() {
  // A failed start makes the same InitGraph call as a good one; the difference is that RunInactive
  // has told the display not to open a screen.
  if (inactiveHow != Inactive::NeverStarted) {
    std::int16_t driver = DriverVga;
    std::int16_t mode = ModeVgaHigh;
    InitGraph(driver, mode, "");
  }
  if (inactiveHow == Inactive::Left) LeaveGraphics();
  // On failure this returns from the function, so the body does not run against active graphics
  // and bodyFinished stays false.
  ASSERT_FALSE(TheAdapter().active);
  // The border is changed before the snapshot, so 3 is the value an operation that does nothing
  // must leave behind.
  TheAdapter().palette.border = 3;
  adapterBefore = TheAdapter();
  inactiveBody();
  bodyFinished = true;
}

// bodyFinished is cleared for each run, or a true left by an earlier one would hide an operation
// that ended the program.
RunResult RunInactive(Inactive how, void (*run)()) {
  inactiveHow = how;
  inactiveBody = run;
  bodyFinished = false;
  HeadlessDisplay display;
  display.screenCanOpen = how != Inactive::FailedStart;
  return RunEntry(display, MakeInactiveThenRunBody);
}

TEST(InactiveGraphics, PaletteOperationsDoNothing) {
  for (const InactiveCase& c : InactiveCases) {
    SCOPED_TRACE(c.name);
    RunResult run = RunInactive(c.how, [] {
      PaletteRecord all{16, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
      SetAllPaletteRegisters(all);
      SetPaletteRegister(1, 9);
    });
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "");
    EXPECT_TRUE(bodyFinished);
    EXPECT_EQ(run.adapter.palette.value, adapterBefore.palette.value);
    // While graphics is active SetAllPaletteRegisters sets the border to 0, so a surviving 3 shows
    // that this part of it was skipped too.
    EXPECT_EQ(run.adapter.palette.border, 3);
  }
}

// Unlike the palette calls, these two do not return when graphics is inactive: the program ends
// with status 1 and the message on the console, and the line after the body is not reached.
TEST(InactiveGraphics, ByteCountAndColourRegisterStopTheProgram) {
  struct Operation {
    const char* name;
    void (*run)();
  };
  const Operation operations[] = {{"BitImageBytes", [] { BitImageBytes(0, 0, 7, 0); }},
                                  {"SetColourRegister", [] { SetColourRegister(1, 2, 3, 4); }}};
  for (const Operation& operation : operations) {
    for (const InactiveCase& c : InactiveCases) {
      SCOPED_TRACE(std::string(operation.name) + ", " + c.name);
      RunResult run = RunInactive(c.how, operation.run);
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.console, NotInitializedText);
      EXPECT_FALSE(bodyFinished);
      EXPECT_EQ(run.adapter.colours.rgb, adapterBefore.colours.rgb);
    }
  }
}

}  // namespace
