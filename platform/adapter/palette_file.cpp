/*
 * Decodes a palette file's bytes into register writes. The decoder checks form and length before
 * its first write, then drives a PaletteTarget. For an Adapter, a temporary target forwards each
 * call to the Load functions, which mask values to 6 bits and check or clamp the register range.
 */
#include "platform/adapter/palette_file.h"

#include <algorithm>

void LoadAllPaletteRegisters(PaletteRegisters& palette, std::uint8_t count,
                             const std::int8_t (&values)[16]) {
  // A count of 0 changes no palette register, yet the border is still cleared.
  const int changed = std::min<int>(count, 16);
  for (int i = 0; i < changed; ++i) {
    if (values[i] >= 0) palette.value[static_cast<std::size_t>(i)] = values[i] & 0x3F;
  }
  palette.border = 0;
}

void LoadPaletteRegister(PaletteRegisters& palette, int n, int value) {
  // Values 64 to 127 are accepted but lose their top bit: 65 is stored as 1.
  if (n < 0 || n > 15 || value < 0 || value > 127) return;
  palette.value[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(value & 0x3F);
}

void LoadColourRegister(ColourRegisters& colours, int n, int red, int green, int blue) {
  if (n < 0 || n > 255) return;
  // Masking wraps instead of clamping: 64 becomes 0.
  colours.rgb[static_cast<std::size_t>(n)] = {static_cast<std::uint8_t>(red & 0x3F),
                                              static_cast<std::uint8_t>(green & 0x3F),
                                              static_cast<std::uint8_t>(blue & 0x3F)};
}

void ApplyPaletteFile(PaletteTarget& target, PaletteFit fit, std::span<const std::uint8_t> bytes) {
  if (fit == PaletteFit::Ega && bytes.size() == EgaPaletteBytes) {
    std::int8_t values[16];
    // Bytes from 128 up turn negative, so 255 becomes -1 and keeps its register.
    for (std::size_t i = 0; i < 16; ++i) values[i] = static_cast<std::int8_t>(bytes[1 + i]);
    target.AllPaletteRegisters(bytes[0], values);
  } else if (fit == PaletteFit::Vga && bytes.size() == VgaPaletteBytes) {
    for (int i = 0; i < 16; ++i) {
      const auto at = static_cast<std::size_t>(3 * i);
      // Without this, index i could still select another colour register and not show its triple.
      target.PaletteRegister(i, i);
      target.ColourRegister(i, bytes[at], bytes[at + 1], bytes[at + 2]);
    }
  }
}

namespace {

class AdapterTarget final : public PaletteTarget {
 public:
  explicit AdapterTarget(Adapter& adapter) : adapter_(adapter) {}
  void AllPaletteRegisters(std::uint8_t count, const std::int8_t (&values)[16]) override {
    LoadAllPaletteRegisters(adapter_.palette, count, values);
  }
  void PaletteRegister(int n, int value) override {
    LoadPaletteRegister(adapter_.palette, n, value);
  }
  void ColourRegister(int n, int red, int green, int blue) override {
    LoadColourRegister(adapter_.colours, n, red, green, blue);
  }

 private:
  Adapter& adapter_;
};

}  // namespace

void ApplyPaletteFile(Adapter& adapter, PaletteFit fit, std::span<const std::uint8_t> bytes) {
  AdapterTarget target(adapter);
  ApplyPaletteFile(target, fit, bytes);
}
