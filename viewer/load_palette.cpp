// A palette file recolours the 16 colours: the 17-byte EGA form in the EGA mode, the 48-byte
// VGA form in the VGA mode.
#include <cstring>

#include "platform/adapter/palette_file.h"
#include "platform/graphics.h"
#include "platform/names/own_palette.h"
#include "viewer/viewer.h"

namespace {

void WritePaletteMessage(std::string_view text) {
  PlaceCursor(55, 25);
  SetTextColour(14);
  WriteText(text);
}

}  // namespace

std::string PalettePathOf(const PathParts& picture) {
  return picture.directory + (PaletteName.empty() ? OwnPaletteName(picture.name) : PaletteName);
}

void LoadPalette(std::string_view palettePath) {
  FileHandle file;
  if (OpenFile(file, palettePath) != 0) {
    WritePaletteMessage("No palette data");
    return;
  }
  const PaletteFit fit = PaletteFitOf(FileLength(file), IsVGA);
  if (fit == PaletteFit::Ega) {
    std::uint8_t bytes[EgaPaletteBytes];
    ReadFile(file, bytes, sizeof bytes);
    PaletteRecord record;
    std::memcpy(&record, bytes, sizeof record);
    SetAllPaletteRegisters(record);
  } else if (fit == PaletteFit::Vga) {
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
