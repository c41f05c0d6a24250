// A Linux addition: the command line as a list of files and folders (a shell's expansion of a
// pattern, a file manager's files) where the DOS form takes one pattern. The rule between the
// two readings is the manual's; the list is walked by the same walk, from a search over the
// given names.
#include <cstdint>

#include "image/bit_image.h"
#include "image/picture_rule.h"
#include "platform/adapter/palette_file.h"
#include "viewer/viewer.h"

namespace {

bool HasWildcard(std::string_view word) {
  return word.find_first_of("*?") != std::string_view::npos;
}

bool NamesFileOrFolder(std::string_view word) {
  const PathKind kind = KindOfPath(word);
  return kind == PathKind::File || kind == PathKind::Folder;
}

}  // namespace

bool IsPictureFile(std::string_view path) {
  FileHandle file;
  if (OpenFile(file, path) != 0) return false;
  const std::uint32_t length = FileLength(file);
  bool picture = false;
  if (MayBePicture(length)) {
    std::uint8_t header[BitImageHeaderBytes];
    ReadFile(file, header, sizeof header);
    picture = PictureFaultOf(length, *ReadBitImageHeader(header)) == PictureFault::None;
  }
  CloseFile(file);
  return picture;
}

bool IsPaletteFile(std::string_view path) {
  FileHandle file;
  if (OpenFile(file, path) != 0) return false;
  const std::uint32_t length = FileLength(file);
  CloseFile(file);
  return IsPaletteFileLength(length);
}

// Read after the DOS form, whose ImageDir and PaletteName it looks at.
bool IsListCommandLine(const std::vector<std::string>& words) {
  // The DOS form never reads a fourth argument: one that names something is the shell's.
  for (std::size_t i = 3; i < words.size(); ++i) {
    if (NamesFileOrFolder(words[i])) return true;
  }
  if (words.empty()) return false;
  // A folder, which as a pattern finds no file.
  if (!HasWildcard(words[0]) && KindOfPath(words[0]) == PathKind::Folder) {
    SearchRecord probe;
    if (SearchFirst(words[0], AttrAnyFile, probe) != 0) return true;
  }
  // A picture where the DOS form wants a palette name or the switch; a palette name whose
  // palette file the first argument's directory holds keeps the DOS reading.
  for (std::size_t i = 1; i < words.size() && i < 3; ++i) {
    if (!IsPictureFile(words[i])) continue;
    if (i == 1 && !PaletteName.empty() && IsPaletteFile(ImageDir + PaletteName)) continue;
    return true;
  }
  return false;
}

void ReadGivenList(const std::vector<std::string>& words) {
  GivenNames.clear();
  PaletteName.clear();
  ForceEGA = false;
  for (const std::string& word : words) {
    // What names something on the disk, or may match something, is walked.
    if (KindOfPath(word) != PathKind::Nothing || HasWildcard(word)) {
      GivenNames.push_back(word);
    } else if (IsEgaSwitch(word)) {
      ForceEGA = true;
    } else if (!word.starts_with('/') && !word.starts_with('-') && PaletteName.empty()) {
      // A word written as an option names no palette: it is ignored, and the front door says so.
      // The palette as the DOS form names it: by name alone, in each picture's directory.
      PaletteName = NamedPalette(word);
    }
  }
}
