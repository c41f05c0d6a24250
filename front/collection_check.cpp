#include "front/collection_check.h"

#include <optional>
#include <string>

#include "front/long_names.h"
#include "front/option_hints.h"
#include "front/photo_hint.h"
#include "front/shell_hints.h"
#include "image/picture_rule.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/palette_file.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/names/own_palette.h"
#include "platform/names/printable.h"
#include "platform/system.h"
#include "viewer/viewer.h"

namespace {

constexpr std::size_t NameColumn = 12;  // the longest DOS name, 8.3
constexpr std::size_t SizeColumn = 9;   // width x height
constexpr std::size_t LengthColumn = 6;
constexpr std::size_t VerdictColumn = 13;  // "passed over: "

// What the viewer does with one match.
struct Verdict {
  std::string size;    // "640x204", once the header is read
  std::string length;  // in bytes, once the file is open
  std::string text;
  bool passedOver = true;
};

std::string Padded(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string DosErrorText(int code) {
  switch (code) {
    case DosFileNotFound:
      return "file not found";
    case DosPathNotFound:
      return "path not found";
    case DosTooManyOpenFiles:
      return "too many open files";
    case DosAccessDenied:
      return "access denied";
    default:
      return "DOS error " + std::to_string(code);
  }
}

std::string PaletteText(const std::string& picturePath, bool vga) {
  const std::string palettePath = PalettePathOf(SplitPath(picturePath));
  const PathParts parts = SplitPath(palettePath);
  const std::string name = Printable(parts.name + parts.extension);
  FileHandle file;
  if (const int error = OpenFile(file, palettePath); error != 0) {
    if (error != DosFileNotFound && error != DosPathNotFound) {
      return "palette: none, " + name + " cannot be opened (" + DosErrorText(error) + ")";
    }
    return PaletteName.empty() ? "palette: none"
                               : "palette: none, no " + name + " in the picture's directory";
  }
  const std::uint32_t length = FileLength(file);
  CloseFile(file);
  switch (PaletteFitOf(length, vga)) {
    case PaletteFit::Ega:
      return "palette: " + name + " (EGA form)";
    case PaletteFit::Vga:
      return "palette: " + name + " (VGA form)";
    case PaletteFit::Invalid:
      break;
  }
  if (vga && PaletteFitOf(length, false) == PaletteFit::Ega) {
    return "palette: " + name + " is the EGA form: add /e";
  }
  if (!vga && PaletteFitOf(length, true) == PaletteFit::Vga) {
    return "palette: " + name + " is the VGA form: leave out /e";
  }
  return "palette: " + name + " is invalid: " + std::to_string(length) + " bytes, not " +
         std::to_string(vga ? VgaPaletteBytes : EgaPaletteBytes);
}

// The steps of ShowImage up to the drawing, each judged by the rule the viewer applies.
Verdict JudgePicture(const SearchRecord& match, bool vga) {
  // Opened by the host file the search found, as ShowImage opens it; its palette looked for by
  // its DOS name.
  const std::string picturePath = ImageDir + match.name;
  Verdict verdict;
  FileHandle file;
  if (const int error = OpenFoundFile(file, match); error != 0) {
    verdict.text = "passed over: cannot be opened (" + DosErrorText(error) + ")";
    return verdict;
  }
  const std::uint32_t fileLength = FileLength(file);
  verdict.length = std::to_string(fileLength);
  if (!HoldsPictureHeader(fileLength)) {
    verdict.text = "passed over: " + PictureRefusalOf(fileLength, {}).value_or("");
    return verdict;
  }
  std::uint8_t header[BitImageHeaderBytes];
  ReadFile(file, header, sizeof header);
  const auto lastColumn = static_cast<std::uint16_t>(header[0] | header[1] << 8);
  const auto lastRow = static_cast<std::uint16_t>(header[2] | header[3] << 8);
  const std::uint32_t width = lastColumn + 1U;
  const std::uint32_t height = lastRow + 1U;
  verdict.size = std::to_string(width) + "x" + std::to_string(height);
  if (const auto refusal = PictureRefusalOf(fileLength, header)) {
    // A refused file that is an image of another format is named for what it is, looked at
    // as the viewer looks (NoteRefusedFile).
    std::uint8_t first[FirstBytesNoted];
    const std::optional<PhotoNote> photo =
        PhotoOf(match, {first, PeekFile(file, first, sizeof first)});
    CloseFile(file);
    if (photo) verdict.size.clear();
    verdict.text = "passed over: " + (photo ? PhotoReason(*photo) : *refusal);
    return verdict;
  }
  CloseFile(file);
  verdict.passedOver = false;
  verdict.text = Padded("shown", VerdictColumn) + PaletteText(picturePath, vga);
  if (!vga && height > std::uint32_t{EgaScreenHeightPx}) {
    verdict.text +=
        "; the EGA screen shows its first " + std::to_string(EgaScreenHeightPx) + " rows";
  }
  return verdict;
}

// A file the viewer's reading ends the program on (one that changed under it) is reported,
// and the check goes on.
Verdict JudgeOrNote(const SearchRecord& match, bool vga) {
  try {
    return JudgePicture(match, vga);
  } catch (const ProgramEnd& end) {
    Verdict verdict;
    verdict.text = "ends the viewer: the file changed while it was read (error " +
                   std::to_string(end.status) + ")";
    return verdict;
  }
}

void Report(const std::string& name, const Verdict& verdict) {
  std::string line = Padded(name, NameColumn) + "  " + Padded(verdict.size, SizeColumn) + " " +
                     RightAligned(verdict.length, LengthColumn) +
                     (verdict.length.empty() ? "      " : " bytes") + "  " + verdict.text;
  if (const std::optional<std::string> host = HostNameBehind(Search)) {
    line += "  (" + Printable(*host) + ")";
  }
  WriteLine(line);
  // Nobody reads the report any more: the end of it is no use to anyone.
  if (std::ostream* console = TheMachine().setup.console; console && !*console) EndProgram(0);
}

// Reports the search's current match; true when the viewer would pass it over.
bool CheckMatch(bool first, bool vga) {
  // The walk passes palette files by; only the first match is shown whatever its name.
  if (!first && IsPaletteName(Search.name)) {
    Report(Search.name, {"", "", Padded("skipped:", VerdictColumn) + "a palette file", false});
    return false;
  }
  // A list's matches are judged in the directory each came from, as the viewer shows them.
  if (ListGiven) ImageDir = Search.directory;
  const Verdict verdict = JudgeOrNote(Search, vga);
  Report(Search.name, verdict);
  return verdict.passedOver;
}

}  // namespace

int CheckCollection(const std::vector<std::string>& arguments, std::ostream& hints) {
  // Any number of words: past the third, the viewer's reading decides (a list, or words the
  // DOS form never reads).
  if (arguments.empty()) {
    WriteArgumentHints(arguments, "tarvenox --check", hints);
    hints << "tarvenox: usage: tarvenox --check PATTERN [palfile] [/e]\n";
    return CheckUsageError;
  }
  // The viewer reads the words after --check as its own command line.
  TheMachine().setup.arguments = arguments;
  ResetViewerGlobals();
  ReadCommandLine();
  // A list of files is checked as the viewer walks it: the DOS form's traps are not its own.
  if (ListGiven) {
    WriteListOptionHints(arguments, hints);
  } else {
    WriteArgumentHints(arguments, "tarvenox --check", hints);
    WritePaletteHint(hints);
  }
  if (!FindFirstMatch()) {
    WriteNoMatchHint(FilePattern, "", hints);
    return CheckSomePassedOver;
  }
  // A host with a window system is a VGA; /e gives its EGA mode.
  const bool vga = !ForceEGA;
  bool anyPassedOver = CheckMatch(true, vga);
  while (SearchNext(Search) == 0) anyPassedOver = CheckMatch(false, vga) || anyPassedOver;
  return anyPassedOver ? CheckSomePassedOver : CheckAllShown;
}
