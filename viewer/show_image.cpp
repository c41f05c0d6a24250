// One found file: checked, read whole, shown with its palette and panel, then the key wait.
#include <memory>
#include <new>
#include <optional>

#include "image/picture_rule.h"
#include "platform/graphics.h"
#include "viewer/key_table.h"
#include "viewer/viewer.h"

namespace {

constexpr int PanelColumn = 55;
constexpr int PanelColour = 7;

std::uint16_t ReadWord(FileHandle& file) {
  std::uint8_t bytes[2];
  ReadFile(file, bytes, sizeof bytes);
  return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void WritePanel(std::string_view name, std::uint16_t lastColumn, std::uint16_t lastRow,
                std::uint16_t byteCount) {
  SetTextColour(PanelColour);
  PlaceCursor(PanelColumn, 20);
  WriteText(name);
  PlaceCursor(PanelColumn, 22);
  WriteText("Width:");
  WriteText(lastColumn + 1L, 4);
  WriteText("  Height:");
  WriteText(lastRow + 1L, 4);
  PlaceCursor(PanelColumn, 23);
  WriteText("Size: ");
  WriteText(static_cast<long>(byteCount));
  WriteText(" bytes");
}

std::uint8_t WaitForKey() {
  for (;;) {
    std::uint8_t key = ReadKeyByte();
    const bool extended = key == 0;
    if (extended) key = ReadKeyByte();
    const std::optional<KeyAction> action = ActionOfPress(key, extended);
    if (!action) continue;
    // At the first picture there is nothing to go back to: the key is ignored like any other.
    if (*action == KeyAction::Back && !CanGoBack()) continue;
    return key;
  }
}

// Looked at only for whoever asked (NoteRefusedFile), by a read that neither moves the file
// nor ends the program.
void TellRefused(const SearchRecord& match, FileHandle& file) {
  if (!NoteRefusedFile) return;
  std::uint8_t first[FirstBytesNoted];
  NoteRefusedFile(match, {first, PeekFile(file, first, sizeof first)});
}

}  // namespace

void ShowImage(const SearchRecord& match) {
  // Opened by the host file the search found; named, and its palette looked for, by its DOS
  // name.
  const std::string imagePath = ImageDir + match.name;
  FileHandle file;
  if (OpenFoundFile(file, match) != 0) {
    LastKey = PassedOver;
    return;
  }
  // A file too short to hold a header is passed over like any other invalid file.
  const std::uint32_t fileLength = FileLength(file);
  if (!HoldsPictureHeader(fileLength)) {
    LastKey = PassedOver;
    CloseFile(file);
    return;
  }
  const std::uint16_t lastColumn = ReadWord(file);
  const std::uint16_t lastRow = ReadWord(file);
  const std::uint16_t byteCount = BitImageBytes(0, 0, lastColumn, lastRow);
  if (PictureFaultOf(fileLength, lastColumn, lastRow, byteCount) != PictureFault::None) {
    TellRefused(match, file);
    LastKey = PassedOver;
    CloseFile(file);
    return;
  }

  std::unique_ptr<std::uint8_t[]> image(new (std::nothrow) std::uint8_t[byteCount]);
  if (!image) EndProgram(HeapOverflow);
  SeekFile(file, 0);
  ReadFile(file, image.get(), byteCount);

  const PathParts parts = SplitPath(imagePath);
  LoadPalette(PalettePathOf(parts));
  WritePanel(parts.name + parts.extension, lastColumn, lastRow, byteCount);
  DrawBitImage(0, 0, {image.get(), byteCount}, CopyPut);
  image.reset();  // no memory is held during the key wait

  NoteShown(match);
  LastKey = WaitForKey();
  CloseFile(file);
}
