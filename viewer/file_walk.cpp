// The program's entry: the command line, the first match, then the walk over the rest.
#include <optional>

#include "platform/graphics.h"
#include "platform/names/own_palette.h"
#include "viewer/key_table.h"
#include "viewer/viewer.h"

namespace {

// The cut comes before the palette name is split from its path, so pictures/sunset.pal is kept as
// pictures/sun.
constexpr std::size_t ArgumentCapacity = 12;

std::string Cut(std::string text, std::size_t capacity) {
  if (text.size() > capacity) text.resize(capacity);
  return text;
}

// Ends only with the program. Each pass acts on LastKey, so ShowMatch must have run first; a
// palette file skipped at the bottom leaves the key at Next, and the following pass searches on.
[[noreturn]] void Walk() {
  for (;;) {
    const std::optional<KeyAction> action = ActionOfKey(LastKey);
    if (action == KeyAction::Back) {
      ResetGraphics(GraphMode);
      ShowPreviousPicture();
      continue;
    }
    // A code with no row in the key table, such as the reset value 0, quits as well.
    if (action != KeyAction::Next) QuitViewer();
    ResetGraphics(GraphMode);
    // Once gone back, on through the pictures already shown before searching again.
    if (ShowLaterPicture()) continue;
    if (SearchNext(Search) == DosNoMoreFiles) {
      LeaveGraphics();
      WriteLine("No more files.");
      WriteLine();
      EndProgram(0);
    }
    // Any other failure of the search leaves the previous name in the record, which is then
    // handled again like a new match.
    if (!IsPaletteName(Search.name)) ShowMatch(Search);
  }
}

}  // namespace

// Only the first two characters count, so /ega switches too; the length test must precede the
// indexing.
bool IsEgaSwitch(std::string_view argument) {
  return argument.size() >= 2 && argument[0] == '/' && (argument[1] == 'E' || argument[1] == 'e');
}

std::string NamedPalette(std::string_view argument) {
  const PathParts palette = SplitPath(argument);
  return GivenPaletteName(palette.name + palette.extension);
}

void WriteUsage() {
  WriteLine();
  WriteLine("Usage:");
  WriteLine();
  WriteLine("TARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]");
  WriteLine();
  WriteLine("Wildcards are allowed. [/e] forces EGA 640x350 resolution.");
}

void ReadCommandLine() {
  FilePattern = Argument(1);
  ImageDir = SplitPath(FilePattern).directory;
  SecondArg = Cut(Argument(2), ArgumentCapacity);
  ThirdArg = Cut(Argument(3), ArgumentCapacity);
  ForceEGA = IsEgaSwitch(SecondArg) || IsEgaSwitch(ThirdArg);
  PaletteName.clear();
  // The count is needed because an empty second argument has no leading slash and would pass for a
  // palette name.
  if (!SecondArg.starts_with('/') && ArgumentCount() > 1) PaletteName = NamedPalette(SecondArg);
  const std::vector<std::string> words = ArgumentWords();
  ListGiven = IsListCommandLine(words);
  // Replaces the palette name and the switch just read in the DOS form.
  if (ListGiven) ReadGivenList(words);
}

bool FindFirstMatch() {
  const int result =
      ListGiven ? SearchGiven(GivenNames, Search) : SearchFirst(FilePattern, AttrAnyFile, Search);
  if (result == 0) return true;
  WriteLine("No matching files.");
  return false;
}

void ViewerMain() {
  ResetViewerGlobals();
  ReadCommandLine();
  ViewCommandLine();
}

void ViewCommandLine() {
  SetDirectScreenWriting(false);
  if (FilePattern.empty()) {
    WriteUsage();
    EndProgram(0);
  }
  // A search without a match ends here, before graphics start and the exit routine is set.
  if (!FindFirstMatch()) EndProgram(0);
  SetExitRoutine(QuitViewer);
  StartGraphics();
  ShowMatch(Search);
  Walk();
}
