// The graphics library's EGA/VGA driver over the emulated adapter: detection, and entering and
// leaving its two 16-colour modes.
#include "platform/graphics.h"

#include <algorithm>

#include "platform/adapter/adapter.h"
#include "platform/adapter/colour_model.h"
#include "platform/machine/machine.h"

namespace {

// Every number other than ModeEgaHigh becomes the VGA mode, so the callers rule out unsupported
// modes first.
VideoMode VideoModeOf(std::int16_t mode) {
  return mode == ModeEgaHigh ? VideoMode::Ega640x350 : VideoMode::Vga640x480;
}

// The driver number the library's detection gives for each adapter.
std::int16_t DriverOf(VideoCard card) {
  // There is no default case, so a value outside the listed cards falls through to NoAdapter
  // below.
  switch (card) {
    case VideoCard::Cga:
      return DriverCga;
    case VideoCard::Mcga:
      return DriverMcga;
    case VideoCard::Ega:
      return DriverEga;
    case VideoCard::Ega64K:
      return DriverEga64;
    case VideoCard::EgaMono:
      return DriverEgaMono;
    case VideoCard::Hercules:
      return DriverHercules;
    case VideoCard::Vga:
      return DriverVga;
    case VideoCard::Pc3270:
      return DriverPc3270;
  }
  return NoAdapter;
}

// Entering a mode: cleared screen, default colour and palette registers. A screen of the same
// size is cleared only where it was written since it was last cleared.
void EnterMode(Adapter& adapter, std::int16_t mode) {
  adapter.mode = VideoModeOf(mode);
  Frame& frame = adapter.frame;
  frame.width = ScreenWidthPx;
  frame.height = ScreenHeightPx(adapter.mode);
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
  // A change of size fills the whole frame with zeros, so the record of written rows matters only
  // when the size stays the same.
  if (frame.indices.size() != pixels) {
    frame.indices.assign(pixels, 0);
  } else if (frame.writtenTop < frame.writtenBottom) {
    const auto row = [&](int y) {
      return frame.indices.begin() + static_cast<std::ptrdiff_t>(y) * frame.width;
    };
    // The bottom row is exclusive: an image of 50 rows drawn at y 100 marks 100 to 150, and rows
    // 100 to 149 are cleared. This is enough only if whatever writes to the frame marks its rows,
    // as DrawBitImage does.
    std::fill(row(frame.writtenTop), row(std::min(frame.writtenBottom, frame.height)), 0);
  }
  // Equal bounds mean that nothing is written. They are reset only after the fill, which still
  // needs the old ones.
  frame.writtenTop = 0;
  frame.writtenBottom = 0;
  adapter.palette.value = DefaultPaletteValues;
  adapter.palette.border = 0;
  adapter.colours = DefaultColourRegisters();
}

bool IsSupported(std::int16_t driver, std::int16_t mode) {
  return (driver == DriverEga || driver == DriverVga) &&
         (mode == ModeEgaHigh || mode == ModeVgaHigh);
}

}  // namespace

int RegisterDriver() {
  return DriverVga;
}

void DetectAdapter(std::int16_t& driver, std::int16_t& mode) {
  Machine& machine = TheMachine();
  // A display that cannot show a screen counts as no adapter, whatever card is set up.
  driver = machine.display().CanShowScreen() ? DriverOf(machine.setup.card) : NoAdapter;
  mode = driver == DriverEga ? ModeEgaHigh : driver == DriverVga ? ModeVgaHigh : 0;
}

void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view /*driverPath*/) {
  Adapter& adapter = TheMachine().adapter;
  if (!IsSupported(driver, mode)) {
    driver = GraphicsNotInitialized;
    return;
  }
  // Opening comes before EnterMode, so a refused screen leaves the adapter's mode, frame and
  // registers untouched.
  if (!TheMachine().display().OpenScreen(ScreenWidthPx, ScreenHeightPx(VideoModeOf(mode)))) {
    driver = NoAdapter;
    return;
  }
  EnterMode(adapter, mode);
  adapter.active = true;
}

void ResetGraphics(std::int16_t mode) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active || (mode != ModeEgaHigh && mode != ModeVgaHigh)) return;
  // A screen is opened again only for a different height, as the width is the same in both modes;
  // if that fails, the current mode and picture remain.
  if (ScreenHeightPx(VideoModeOf(mode)) != adapter.frame.height &&
      !TheMachine().display().OpenScreen(ScreenWidthPx, ScreenHeightPx(VideoModeOf(mode)))) {
    return;
  }
  EnterMode(adapter, mode);
}

void LeaveGraphics() {
  Adapter& adapter = TheMachine().adapter;
  // Calls while graphics is inactive end here, so CloseScreen is not repeated.
  if (!adapter.active) return;
  adapter.active = false;
  TheMachine().display().CloseScreen();
}
