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

// The palette file's values through the graphics library's calls.
class GraphicsTarget final : public PaletteTarget {
 public:
  void AllPaletteRegisters(std::uint8_t count, const std::int8_t (&values)[16]) override {
    PaletteRecord record{count, {}};
    std::memcpy(record.colours, values, sizeof record.colours);
    SetAllPaletteRegisters(record);
  }
  void PaletteRegister(int n, int value) override { SetPaletteRegister(n, value); }
  void ColourRegister(int n, int red, int green, int blue) override {
    SetColourRegister(n, red, green, blue);
  }
};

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
  if (fit == PaletteFit::Invalid) {
    WritePaletteMessage("Invalid palette data");
  } else {
    std::uint8_t bytes[VgaPaletteBytes];
    const std::size_t length = fit == PaletteFit::Ega ? EgaPaletteBytes : VgaPaletteBytes;
    ReadFile(file, bytes, length);
    GraphicsTarget target;
    ApplyPaletteFile(target, fit, std::span<const std::uint8_t>(bytes, length));
  }
  CloseFile(file);
}
