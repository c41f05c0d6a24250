// A palette file in either mode. The input is
//   byte 0      bit 0: the EGA mode (else the VGA mode)
//   then        the palette file's bytes.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/adapter/adapter.h"
#include "platform/graphics.h"
#include "viewer/viewer.h"

namespace {

// The target sets egaMode before RunEntry, and LoadOnePalette leaves its results in the other
// three for the checks that follow the run.
bool egaMode = false;
std::array<std::uint8_t, 16> paletteAfter{};
std::array<std::uint32_t, 16> coloursAfter{};
std::vector<std::uint8_t> frameAfter;

void LoadOnePalette() {
  ResetViewerGlobals();
  SetDirectScreenWriting(false);
  std::int16_t driver = DriverVga;
  std::int16_t mode = egaMode ? ModeEgaHigh : ModeVgaHigh;
  InitGraph(driver, mode, "");
  IsVGA = !egaMode;
  LoadPalette("X.PAL");
  const Adapter& adapter = TheAdapter();
  // All three results are copied while the graphics mode is still open, before LeaveGraphics ends
  // it.
  paletteAfter = adapter.palette.value;
  coloursAfter = ShownColours(adapter);
  frameAfter.assign(adapter.frame.indices.begin(), adapter.frame.indices.end());
  LeaveGraphics();
}

// Pixels of colour 14 somewhere in the cells from column 55 of row 25 when a message is
// expected, and nothing else on the screen.
bool ShowsOnly(bool message, int cellHeight) {
  static const std::vector<std::uint8_t> blank(640, 0);
  bool any = false;
  for (int y = 0; y < static_cast<int>(frameAfter.size() / 640); ++y) {
    const std::uint8_t* row = frameAfter.data() + static_cast<std::size_t>(y) * 640;
    const bool messageRow = message && y >= 24 * cellHeight && y < 25 * cellHeight;
    // Column 55 starts at pixel 54 * 8 = 432, so a message row must be blank up to there and any
    // other row across all 640. With 14-line cells the message rows are 336 to 349, with 16-line
    // cells 384 to 399.
    const std::size_t blankBytes = messageRow ? 54 * 8 : 640;
    if (std::memcmp(row, blank.data(), blankBytes) != 0) return false;
    for (std::size_t x = blankBytes; x < 640; ++x) {
      if (row[x] != 0 && row[x] != 14) return false;
      any = any || row[x] == 14;
    }
  }
  // Without an expected message the inner loop never runs and any stays false; with one, a blank
  // screen fails here.
  return any == message;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  egaMode = data[0] & 1;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  WriteScratchFile("X.PAL", file);
  HeadlessDisplay display;
  RunResult run;
  {
    InFuzzScratchDir inside;
    run = RunEntry(display, LoadOnePalette);
  }
  FUZZ_CHECK(run.status == 0 && run.console.empty());

  std::array<std::uint8_t, 16> palette = oracle::DefaultPalette;
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < 16; ++i) colours[i] = oracle::EgaColour(palette[i]);
  // Length alone decides validity. Any other length, zero included, must leave the default colours
  // and show the message.
  const bool valid = file.size() == (egaMode ? 17u : 48u);
  if (valid && egaMode) {
    // The count is capped at 16, so 255 reads file[1] to file[16], the last of the 17 bytes, and 0
    // changes nothing.
    for (int i = 0; i < std::min<int>(file[0], 16); ++i) {
      // Read as signed, 0x80 and above are negative and keep the default entry, while 0x7F passes
      // and is masked to 63.
      const auto entry = static_cast<std::int8_t>(file[1 + i]);
      if (entry >= 0) palette[i] = static_cast<std::uint8_t>(entry & 63);
      colours[i] = oracle::EgaColour(palette[i]);
    }
  } else if (valid) {
    for (std::size_t i = 0; i < 16; ++i) {
      palette[i] = static_cast<std::uint8_t>(i);
      colours[i] = oracle::DacColour(file[3 * i], file[3 * i + 1], file[3 * i + 2]);
    }
  }
  FUZZ_CHECK(paletteAfter == palette);
  FUZZ_CHECK(coloursAfter == colours);
  FUZZ_CHECK(ShowsOnly(!valid, egaMode ? 14 : 16));
  return 0;
}
