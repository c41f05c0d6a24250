// Palette files and what loading one does to the registers. The 17-byte EGA form (a count,
// then 16 signed palette register values: a negative one leaves its register alone) is taken
// in the EGA mode, the 48-byte VGA form (16 triples of 6-bit intensities) in the VGA mode;
// any other length is invalid there.
#pragma once

#include <cstdint>
#include <span>

#include "platform/adapter/adapter.h"

constexpr std::uint32_t EgaPaletteBytes = 17;
constexpr std::uint32_t VgaPaletteBytes = 48;

// Which form a palette file of `length` bytes is applied as on the screen in use.
enum class PaletteFit { Ega, Vga, Invalid };
constexpr PaletteFit PaletteFitOf(std::uint64_t length, bool vga) {
  if (!vga && length == EgaPaletteBytes) return PaletteFit::Ega;
  if (vga && length == VgaPaletteBytes) return PaletteFit::Vga;
  return PaletteFit::Invalid;
}
// Whether a file of `length` bytes is a palette file of either form.
constexpr bool IsPaletteFileLength(std::uint64_t length) {
  return PaletteFitOf(length, false) != PaletteFit::Invalid ||
         PaletteFitOf(length, true) != PaletteFit::Invalid;
}

// The attribute controller loaded at once: registers below `count` (at most 16) take their
// value unless it is negative, and the border register takes 0.
void LoadAllPaletteRegisters(PaletteRegisters& palette, std::uint8_t count,
                             const std::int8_t (&values)[16]);
// One palette register; a register or value out of range is ignored.
void LoadPaletteRegister(PaletteRegisters& palette, int n, int value);
// One DAC register; the DAC keeps the low 6 bits of each intensity.
void LoadColourRegister(ColourRegisters& colours, int n, int red, int green, int blue);

// Where a palette file's values go: the graphics library's calls in the viewer, an adapter's
// registers where no program runs.
class PaletteTarget {
 public:
  virtual void AllPaletteRegisters(std::uint8_t count, const std::int8_t (&values)[16]) = 0;
  virtual void PaletteRegister(int n, int value) = 0;
  virtual void ColourRegister(int n, int red, int green, int blue) = 0;

 protected:
  ~PaletteTarget() = default;
};

// What the viewer does to the registers with a palette file of this form: the EGA form
// through the attribute controller at once, the VGA form for each colour i by routing it to
// colour register i first and then setting that register to triple i. `bytes` is the whole
// file; an Invalid fit, or bytes not of the fit's length, change nothing.
void ApplyPaletteFile(PaletteTarget& target, PaletteFit fit, std::span<const std::uint8_t> bytes);
// The same straight into an adapter's registers.
void ApplyPaletteFile(Adapter& adapter, PaletteFit fit, std::span<const std::uint8_t> bytes);
