#include "companions/common/palette_files.h"

#include <algorithm>
#include <utility>

#include "companions/common/host_file.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/colour_model.h"
#include "platform/adapter/palette_file.h"
#include "platform/files/safe_open.h"
#include "platform/names/names.h"
#include "platform/names/own_palette.h"

std::optional<std::filesystem::path> FindOwnPalette(const std::filesystem::path& picture,
                                                    const DirectoryReader& read) {
  const std::filesystem::path directory = picture.parent_path();
  const std::string name = picture.filename().string();
  std::optional<DirectoryNames> names;
  bool readOnce = false;
  const auto readNames = [&](const NameFilter& keep) -> const DirectoryNames* {
    if (!std::exchange(readOnce, true)) names = read(directory.string(), keep);
    return names ? &*names : nullptr;
  };
  // A DOS name is its own DOS name whatever its directory holds; a long one's is its alias.
  std::optional<std::string> dosName;
  if (IsDosName(name)) {
    dosName = DosUpper(name);
  } else if (const DirectoryNames* listed = readNames({})) {
    dosName = listed->DosNameOf(name);
  }
  if (!dosName) return std::nullopt;
  const std::string written = OwnPaletteName(*dosName);
  const std::string key = LookupKey(written);
  // Only the palette's spellings in other cases are kept when the picture has a DOS name of its
  // own: no alias can then be the palette's name, its base being the picture's.
  const NameFilter spellings = [&](std::string_view hostName) {
    return hostName.size() == key.size() && DosUpper(hostName) == key;
  };
  std::optional<std::filesystem::path> found;
  LookUpWritten(
      written, [&] { return readNames(spellings); },
      [&](const std::string& candidate) {
        std::filesystem::path path = directory / candidate;
        if (!IsRegularFile(path.string())) return false;
        found = std::move(path);
        return true;
      });
  return found;
}

std::vector<std::uint8_t> ReadPaletteFile(const std::filesystem::path& path) {
  HostFile file = HostFile::OpenRegular(path.string());
  std::vector<std::uint8_t> bytes(VgaPaletteBytes + 1);
  bytes.resize(file.ReadUpTo(bytes.data(), bytes.size()));
  return bytes;
}

ShownPalette ColoursShown(Screen screen, const std::optional<std::vector<std::uint8_t>>& file) {
  // The registers as a mode set leaves them, then what the viewer does with the file.
  Adapter adapter;
  adapter.palette.value = DefaultPaletteValues;
  adapter.colours = DefaultColourRegisters();
  ShownPalette shown;
  if (file) {
    const PaletteFit fit = PaletteFitOf(file->size(), screen == Screen::Vga);
    ApplyPaletteFile(adapter, fit, *file);
    shown.effect = fit == PaletteFit::Invalid ? PaletteEffect::WrongForm : PaletteEffect::Applied;
  }
  shown.colours = ShownColours(adapter);
  return shown;
}

std::vector<std::uint8_t> VgaPaletteFile(const std::array<DacTriple, 16>& colours) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(VgaPaletteBytes);
  for (const DacTriple& colour : colours) bytes.insert(bytes.end(), colour.begin(), colour.end());
  return bytes;
}

std::vector<std::uint8_t> EgaPaletteFile(const std::array<std::uint8_t, 16>& values) {
  std::vector<std::uint8_t> bytes{16};
  for (std::uint8_t value : values) bytes.push_back(static_cast<std::uint8_t>(value & 0x3F));
  return bytes;
}
