// The palette registers of the attribute controller and the VGA's colour registers.
#include "platform/adapter/palette_file.h"
#include "platform/graphics.h"
#include "platform/graphics/not_initialized.h"
#include "platform/machine/machine.h"

// The record's own count is passed along with its 16 entries; nothing is loaded while graphics is
// inactive.
void SetAllPaletteRegisters(const PaletteRecord& palette) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active) return;
  LoadAllPaletteRegisters(adapter.palette, palette.size, palette.colours);
}

void SetPaletteRegister(int n, int value) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active) return;
  LoadPaletteRegister(adapter.palette, n, value);
}

// Inactive graphics ends the program here, whereas the two palette operations return without a
// word.
void SetColourRegister(int n, int red, int green, int blue) {
  Adapter& adapter = TheMachine().adapter;
  if (!adapter.active) StopNotInitialized();
  LoadColourRegister(adapter.colours, n, red, green, blue);
}
