#include "companions/common/palette_files.h"

#include <sys/stat.h>

#include <system_error>

#include "companions/common/host_file.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/colour_model.h"
#include "platform/dos/names.h"

// The viewer's HostPath (platform/dos/host_paths.h) is not called: it folds names through the
// directory listings of the running machine, which exist only inside a run of the viewer, and
// it reads `\` and a drive prefix as DOS syntax, where the path given here is the host's own.
// The rule is the same: the same folding (DosUpper), the exact name first, then the first
// entry in byte order.
std::optional<std::filesystem::path> FindOwnPalette(const std::filesystem::path& picture) {
  const std::string name = picture.filename().string();
  // The viewer builds the name from the one its directory search gave, in capitals.
  const std::string wanted = DosUpper(name.substr(0, name.find('.'))) + ".PAL";
  const std::filesystem::path directory = picture.parent_path();
  const std::filesystem::path exact = directory / wanted;
  struct stat info;
  if (lstat(exact.c_str(), &info) == 0) return exact;

  const std::string folded = DosUpper(wanted);
  std::optional<std::string> first;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(
           directory.empty() ? std::filesystem::path(".") : directory, error)) {
    std::string candidate = entry.path().filename().string();
    if (DosUpper(candidate) == folded && (!first || candidate < *first)) first = candidate;
  }
  if (!first) return std::nullopt;
  return directory / *first;
}

std::vector<std::uint8_t> ReadPaletteFile(const std::filesystem::path& path) {
  HostFile file = HostFile::OpenRegular(path.string());
  std::vector<std::uint8_t> bytes(VgaPaletteFileBytes + 1);
  bytes.resize(file.ReadUpTo(bytes.data(), bytes.size()));
  return bytes;
}

ShownPalette ColoursShown(Screen screen, const std::optional<std::vector<std::uint8_t>>& file) {
  // The registers as a mode set leaves them, then what the viewer does with the file.
  Adapter adapter;
  adapter.palette.value = DefaultPaletteValues;
  adapter.colours = DefaultColourRegisters();
  ShownPalette shown;
  if (file) shown.effect = PaletteEffect::WrongForm;
  if (file && screen == Screen::Ega && file->size() == EgaPaletteFileBytes) {
    const int count = std::min<int>((*file)[0], 16);
    for (int i = 0; i < count; ++i) {
      const auto value = static_cast<std::int8_t>((*file)[1 + static_cast<std::size_t>(i)]);
      if (value >= 0) {
        adapter.palette.value[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(value & 0x3F);
      }
    }
    shown.effect = PaletteEffect::Applied;
  } else if (file && screen == Screen::Vga && file->size() == VgaPaletteFileBytes) {
    for (std::size_t i = 0; i < 16; ++i) {
      adapter.palette.value[i] = static_cast<std::uint8_t>(i);
      for (std::size_t c = 0; c < 3; ++c) {
        adapter.colours.rgb[i][c] = static_cast<std::uint8_t>((*file)[3 * i + c] & 0x3F);
      }
    }
    shown.effect = PaletteEffect::Applied;
  }
  shown.colours = ShownColours(adapter);
  return shown;
}

std::vector<std::uint8_t> VgaPaletteFile(const std::array<DacTriple, 16>& colours) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(VgaPaletteFileBytes);
  for (const DacTriple& colour : colours) bytes.insert(bytes.end(), colour.begin(), colour.end());
  return bytes;
}

std::vector<std::uint8_t> EgaPaletteFile(const std::array<std::uint8_t, 16>& values) {
  std::vector<std::uint8_t> bytes{16};
  for (std::uint8_t value : values) bytes.push_back(static_cast<std::uint8_t>(value & 0x3F));
  return bytes;
}
