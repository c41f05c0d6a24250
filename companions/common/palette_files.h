// Palette files as the viewer reads them: the 48-byte VGA form (16 triples of 6-bit DAC
// intensities) in the VGA mode, the 17-byte EGA form (a count, then up to 16 palette register
// values, a negative one leaving its register alone) in the EGA mode; any other length is
// invalid and leaves the 16 standard colours.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

enum class Screen { Vga, Ega };

constexpr std::size_t VgaPaletteFileBytes = 48;
constexpr std::size_t EgaPaletteFileBytes = 17;

// Three 6-bit DAC intensities.
using DacTriple = std::array<std::uint8_t, 3>;

// The picture's own palette file where the viewer looks for it: the picture's name up to its
// first dot in capitals with .PAL, in the picture's directory, that name first, else the first
// entry in byte order that equals it without regard to case.
std::optional<std::filesystem::path> FindOwnPalette(const std::filesystem::path& picture);

// A palette file's bytes, as far as a palette's length: a longer file is read as one byte
// longer than the VGA form, which is as invalid as the whole file. Throws Failure.
std::vector<std::uint8_t> ReadPaletteFile(const std::filesystem::path& path);

enum class PaletteEffect { None, Applied, WrongForm };
struct ShownPalette {
  std::array<std::uint32_t, 16> colours{};  // 0x00RRGGBB
  PaletteEffect effect = PaletteEffect::None;
};
// The 16 colours the viewer shows on `screen` with a palette file of these bytes, or with
// none.
ShownPalette ColoursShown(Screen screen, const std::optional<std::vector<std::uint8_t>>& file);

std::vector<std::uint8_t> VgaPaletteFile(const std::array<DacTriple, 16>& colours);
// Sets all 16 registers to these EGA colour values (0-63).
std::vector<std::uint8_t> EgaPaletteFile(const std::array<std::uint8_t, 16>& values);
