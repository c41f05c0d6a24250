#include "companions/common/palette_files.h"

#include <algorithm>

#include "companions/common/host_file.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/colour_model.h"
#include "platform/adapter/palette_file.h"
#include "platform/files/safe_open.h"
#include "platform/names/names.h"
#include "platform/names/own_palette.h"

namespace {

// `written` and every other spelling of it in upper and lower case, in the order the viewer
// tries them: as written, then the others in byte order.
std::vector<std::string> CaseVariants(const std::string& written) {
  std::vector<std::string> variants{written};
  for (std::size_t i = 0; i < written.size(); ++i) {
    const char c = written[i];
    const char other = c >= 'A' && c <= 'Z'   ? static_cast<char>(c - 'A' + 'a')
                       : c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A')
                                              : c;
    if (other == c) continue;
    const std::size_t count = variants.size();
    for (std::size_t v = 0; v < count; ++v) {
      variants.push_back(variants[v]);
      variants.back()[i] = other;
    }
  }
  std::sort(variants.begin() + 1, variants.end());
  return variants;
}

}  // namespace

std::optional<std::filesystem::path> FindOwnPalette(const std::filesystem::path& picture,
                                                    const DirectoryReader& read) {
  const std::filesystem::path directory = picture.parent_path();
  const std::string name = picture.filename().string();
  // A picture of a DOS name is found by that name whatever else its directory holds, and
  // only names of its own palette's name in some case can be that palette, unless the name
  // has a ~ and so could be the alias of a long one: then no directory is read, and the work
  // does not grow with the directory.
  if (IsDosName(name) && name.find('~') == std::string::npos) {
    const std::string written = OwnPaletteName(DosUpper(name.substr(0, name.find('.'))));
    for (const std::string& candidate : CaseVariants(written)) {
      const std::filesystem::path path = directory / candidate;
      if (IsRegularFile(path.string())) return path;
    }
    return std::nullopt;
  }
  const std::optional<DirectoryNames> names = read(directory.string());
  if (!names) return std::nullopt;
  const std::optional<std::string> dosName = names->DosNameOf(name);
  if (!dosName) return std::nullopt;
  for (const std::string& candidate : OwnPaletteCandidates(*names, *dosName)) {
    const std::filesystem::path path = directory / candidate;
    if (IsRegularFile(path.string())) return path;
  }
  return std::nullopt;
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
