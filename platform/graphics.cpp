// The graphics library's EGA/VGA driver over the emulated adapter.
#include "platform/graphics.h"

#include <algorithm>

#include "image/bit_image.h"
#include "platform/adapter_state.h"
#include "platform/host.h"
#include "platform/system.h"

namespace {

// Each entry names one of the first 64 colour registers. Colour 6 goes through register 20, whose
// bits 4 and 2 give red 42, green 21 and blue 0, a brown; register 6 would give red 42 and green
// 42.
constexpr std::array<std::uint8_t, 16> DefaultPalette = {0,  1,  2,  3,  4,  5,  20, 7,
                                                         56, 57, 58, 59, 60, 61, 62, 63};

// The 64 EGA colours rgbRGB: the high bits add two thirds of full intensity, the low bits one
// third, in 6-bit DAC units.
ColourRegisters DefaultColourRegisters() {
  // Only the first 64 registers are filled in, which is as far as palette values reach once they
  // are cut to 6 bits.
  ColourRegisters dac{};
  for (int value = 0; value < 64; ++value) {
    auto component = [value](int high, int low) {
      // Both bits set give 42 + 21 = 63, the top of the 6-bit range, so no sum needs clamping.
      return static_cast<std::uint8_t>(((value >> high) & 1) * 42 + ((value >> low) & 1) * 21);
    };
    dac.rgb[value] = {component(2, 5), component(1, 4), component(0, 3)};
  }
  return dac;
}

// Any mode but ModeEgaHigh gets the VGA height, so callers check the mode before they ask.
int ScreenHeightOf(std::int16_t mode) {
  return mode == ModeEgaHigh ? EgaScreenHeightPx : VgaScreenHeightPx;
}

// Entering a mode: cleared screen, default colour and palette registers.
void EnterMode(Adapter& adapter, std::int16_t mode) {
  // The active flag is left alone here: InitGraph sets it afterwards, and ResetGraphics comes here
  // only when it is already set.
  adapter.mode = mode;
  adapter.frame.width = ScreenWidthPx;
  adapter.frame.height = ScreenHeightOf(mode);
  adapter.frame.indices.assign(static_cast<std::size_t>(adapter.frame.width) * adapter.frame.height,
                               0);
  adapter.palette.value = DefaultPalette;
  adapter.palette.border = 0;
  adapter.colours = DefaultColourRegisters();
}

// Callers carry on without a return of their own, so this must not come back to them.
[[noreturn]] void StopNotInitialized() {
  WriteLine("Graphics Error: Graphics not initialized (use InitGraph)");
  EndProgram(1);
}

// Driver and mode are checked separately, so the EGA driver with the 640x480 mode is accepted too.
bool IsSupported(std::int16_t driver, std::int16_t mode) {
  return (driver == DriverEga || driver == DriverVga) &&
         (mode == ModeEgaHigh || mode == ModeVgaHigh);
}

}  // namespace

int RegisterDriver() {
  return DriverVga;
}

void DetectAdapter(std::int16_t& driver, std::int16_t& mode) {
  driver = CurrentHost().display->DetectAdapter();
  // Mode 0 goes with every driver but EGA and VGA; InitGraph then refuses the pair.
  mode = driver == DriverEga ? ModeEgaHigh : driver == DriverVga ? ModeVgaHigh : 0;
}

// Failure is reported by overwriting the caller's driver, while mode is left as it was.
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*driverPath*/) {
  Adapter& adapter = TheAdapter();
  if (!IsSupported(driver, mode)) {
    driver = GraphicsNotInitialized;
    return;
  }
  // The screen is opened before any adapter state changes, so a refusal leaves the frame, palette
  // and active flag as they were.
  if (!CurrentHost().display->OpenScreen(ScreenWidthPx, ScreenHeightOf(mode))) {
    driver = NoAdapter;
    return;
  }
  EnterMode(adapter, mode);
  adapter.active = true;
}

void ResetGraphics(std::int16_t mode) {
  Adapter& adapter = TheAdapter();
  if (!adapter.active || (mode != ModeEgaHigh && mode != ModeVgaHigh)) return;
  // Both modes have the same width, so equal heights mean the open screen can be kept. When a new
  // one is refused, the old mode and picture stay.
  if (ScreenHeightOf(mode) != adapter.frame.height &&
      !CurrentHost().display->OpenScreen(ScreenWidthPx, ScreenHeightOf(mode))) {
    return;
  }
  EnterMode(adapter, mode);
}

void LeaveGraphics() {
  Adapter& adapter = TheAdapter();
  // This makes a second call harmless: the display is told to close once for each time graphics
  // was active.
  if (!adapter.active) return;
  adapter.active = false;
  CurrentHost().display->CloseScreen();
}

std::uint16_t BitImageBytes(int x1, int y1, int x2, int y2) {
  if (!TheAdapter().active) StopNotInitialized();
  // Corners in the wrong order are turned away first, since a negative difference would become a
  // huge unsigned number. The differences leave out the last pixel: columns 0 to 639 pass 639.
  if (x2 < x1 || y2 < y1) return 0;
  return BitImageCount(static_cast<std::uint32_t>(x2 - x1), static_cast<std::uint32_t>(y2 - y1));
}

void DrawBitImage(int x, int y, std::span<const std::uint8_t> image, int mode) {
  Adapter& adapter = TheAdapter();
  std::optional<BitImageHeader> header = ReadBitImageHeader(image);
  // Only copying is drawn; an image that would stick out on the right is not drawn at all.
  if (!adapter.active || !header || mode != CopyPut) return;
  Frame& frame = adapter.frame;
  // lastColumn counts from 0: at x 600 an image with lastColumn 39 ends on column 639 and fits a
  // width of 640, while 40 is refused. The sum is made in 64 bits so that a large x cannot
  // overflow it.
  if (x < 0 || y < 0 || y >= frame.height ||
      static_cast<std::int64_t>(x) + header->lastColumn >= frame.width) {
    return;
  }
  // Cut at the screen's last row; the rows below it are never read.
  const int rows = static_cast<int>(
      std::min<std::uint32_t>(header->Height(), static_cast<std::uint32_t>(frame.height - y)));
  std::uint8_t* topLeft = frame.indices.data() + static_cast<std::size_t>(y) * frame.width + x;
  DecodeBitImageRows(image, rows, topLeft, static_cast<std::size_t>(frame.width));
}

void SetAllPaletteRegisters(const PaletteRecord& palette) {
  Adapter& adapter = TheAdapter();
  if (!adapter.active) return;
  // The count comes from the record and may be up to 255, but there are only 16 entries to read
  // and 16 registers to load.
  const int count = std::min<int>(palette.size, 16);
  for (int i = 0; i < count; ++i) {
    // A negative entry leaves its register unchanged.
    if (palette.colours[i] >= 0) adapter.palette.value[i] = palette.colours[i] & 0x3F;
  }
  adapter.palette.border = 0;
}

void SetPaletteRegister(int n, int value) {
  Adapter& adapter = TheAdapter();
  // Values from 64 to 127 are accepted but lose their top bit below, so 127 is stored as 63.
  if (!adapter.active || n < 0 || n > 15 || value < 0 || value > 127) return;
  adapter.palette.value[n] = static_cast<std::uint8_t>(value & 0x3F);
}

void SetColourRegister(int n, int red, int green, int blue) {
  Adapter& adapter = TheAdapter();
  // Unlike the palette operations, which return quietly, this one ends the program when graphics
  // is inactive.
  if (!adapter.active) StopNotInitialized();
  if (n < 0 || n > 255) return;
  // The DAC keeps the low 6 bits of each intensity.
  adapter.colours.rgb[n] = {static_cast<std::uint8_t>(red & 0x3F),
                            static_cast<std::uint8_t>(green & 0x3F),
                            static_cast<std::uint8_t>(blue & 0x3F)};
}
