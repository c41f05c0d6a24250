// Palette files as the viewer finds and applies them (platform/names/own_palette.h and
// platform/adapter/palette_file.h hold the rules), and written for a picture.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/files/safe_open.h"

enum class Screen { Vga, Ega };

// Three 6-bit DAC intensities.
using DacTriple = std::array<std::uint8_t, 3>;

// How a directory's names are read (a test counts the reads and what they keep).
using DirectoryReader =
    std::function<std::optional<DirectoryNames>(const std::string&, const NameFilter&)>;

// The picture's own palette file where the viewer looks for it: the picture's DOS name (its
// own, or its alias among the names of its directory) with .PAL, found there as the viewer
// finds it (LookUpWritten), the first that is a regular file. The directory is read at most
// once: for a long name, or when the palette is not a regular file under the name as written.
// For a picture of a DOS name only the palette name's spellings in other cases are kept of
// the directory: a big folder costs one pass and no more memory than a small one.
std::optional<std::filesystem::path> FindOwnPalette(
    const std::filesystem::path& picture,
    const DirectoryReader& read = [](const std::string& directory, const NameFilter& keep) {
      return ReadDirectoryNames(directory, keep);
    });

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
