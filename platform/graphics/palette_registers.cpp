// The palette registers of the attribute controller and the VGA's colour registers.
#include <algorithm>

#include "platform/graphics.h"
#include "platform/graphics/not_initialized.h"
#include "platform/machine/machine.h"

void SetAllPaletteRegisters(const PaletteRecord& palette) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active) return;
  const int count = std::min<int>(palette.size, 16);
  for (int i = 0; i < count; ++i) {
    if (palette.colours[i] >= 0) adapter.palette.value[i] = palette.colours[i] & 0x3F;
  }
  adapter.palette.border = 0;
}

void SetPaletteRegister(int n, int value) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active || n < 0 || n > 15 || value < 0 || value > 127) return;
  adapter.palette.value[n] = static_cast<std::uint8_t>(value & 0x3F);
}

void SetColourRegister(int n, int red, int green, int blue) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active) StopNotInitialized();
  if (n < 0 || n > 255) return;
  // The DAC keeps the low 6 bits of each intensity.
  adapter.colours.rgb[n] = {static_cast<std::uint8_t>(red & 0x3F),
                            static_cast<std::uint8_t>(green & 0x3F),
                            static_cast<std::uint8_t>(blue & 0x3F)};
}
