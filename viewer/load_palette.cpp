// A palette file recolours the 16 colours: the 17-byte EGA form in the EGA mode, the 48-byte
// VGA form in the VGA mode.
#include <cstring>

#include "platform/graphics.h"
#include "viewer/viewer.h"

namespace {

constexpr std::uint32_t EgaPaletteBytes = 17;
constexpr std::uint32_t VgaPaletteBytes = 48;

void WritePaletteMessage(std::string_view text) {
  PlaceCursor(55, 25);
  SetTextColour(14);
  WriteText(text);
}

}  // namespace

void LoadPalette(std::string_view palettePath) {
  FileHandle file;
  if (OpenFile(file, palettePath) != 0) {
    WritePaletteMessage("No palette data");
    return;
  }
  const std::uint32_t length = FileLength(file);
  if (!IsVGA && length == EgaPaletteBytes) {
    std::uint8_t bytes[EgaPaletteBytes];
    ReadFile(file, bytes, sizeof bytes);
    PaletteRecord record;
    std::memcpy(&record, bytes, sizeof record);
    SetAllPaletteRegisters(record);
  } else if (IsVGA && length == VgaPaletteBytes) {
    std::uint8_t rgb[VgaPaletteBytes];
    ReadFile(file, rgb, sizeof rgb);
    // Palette register i to i first, so that colour i shows colour register i.
    for (int i = 0; i < 16; ++i) {
      SetPaletteRegister(i, i);
      SetColourRegister(i, rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    }
  } else {
    WritePaletteMessage("Invalid palette data");
  }
  CloseFile(file);
}
