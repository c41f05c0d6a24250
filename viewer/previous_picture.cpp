// A Linux addition: the previous picture. The DOS viewer's keys only go on or quit; here the
// key table's back keys show the picture before the current one again, as ShowImage showed it
// (its palette and panel come from its name, as they did), and its next keys go on from there.
// Only pictures that were shown are stops; files passed over are not.
#include <cstddef>
#include <vector>

#include "viewer/viewer.h"

namespace {

// The matches shown so far, in order (the record's current match only), and which of them is
// on the screen.
std::vector<SearchRecord> Shown;
std::size_t ShownAt = 0;
bool ShowingAgain = false;

void ShowAgain(std::size_t at) {
  ShownAt = at;
  ShowingAgain = true;
  ShowMatch(Shown[at]);
  ShowingAgain = false;
}

}  // namespace

void ForgetShownPictures() {
  Shown.clear();
  ShownAt = 0;
  ShowingAgain = false;
}

void NoteShown(const SearchRecord& match) {
  if (ShowingAgain) return;
  SearchRecord stop;
  stop.name = match.name;
  stop.hostName = match.hostName;
  stop.hostDirectory = match.hostDirectory;
  stop.directory = match.directory;
  Shown.push_back(std::move(stop));
  ShownAt = Shown.size() - 1;
}

bool CanGoBack() {
  return ShownAt > 0;
}

void ShowPreviousPicture() {
  ShowAgain(ShownAt - 1);
}

bool ShowLaterPicture() {
  if (ShownAt + 1 >= Shown.size()) return false;
  ShowAgain(ShownAt + 1);
  return true;
}

void ShowMatch(const SearchRecord& match) {
  // A list's matches come from many directories: each is shown with its own, as the DOS form
  // shows a pattern's matches with the pattern's.
  if (ListGiven) ImageDir = match.directory;
  ShowImage(match);
}
