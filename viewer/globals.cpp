/*
 * Holds the state the viewer's procedures share, puts it back to its starting values for another
 * run in the same process, and sorts key codes into those that end a wait and those that move on.
 */
#include "viewer/viewer.h"

std::string FilePattern;
std::string SecondArg;
std::string ThirdArg;
std::string ImageDir;
std::string PaletteName;
bool ForceEGA = false;
SearchRecord Search;
std::int16_t GraphDriver = 0;
std::int16_t GraphMode = 0;
bool IsVGA = false;
std::uint8_t LastKey = 0;
bool ListGiven = false;
std::vector<std::string> GivenNames;

void ResetViewerGlobals() {
  FilePattern.clear();
  SecondArg.clear();
  ThirdArg.clear();
  ImageDir.clear();
  PaletteName.clear();
  ForceEGA = false;
  Search = SearchRecord{};
  GraphDriver = 0;
  GraphMode = 0;
  IsVGA = false;
  LastKey = 0;
  ListGiven = false;
  GivenNames.clear();
  // The shown pictures live in another file's private variables, so they are cleared through this
  // call.
  ForgetShownPictures();
}

// The DOS viewer's WaitKeys and NextKeys; the Linux additions (IsBackPress) are apart.
bool IsWaitKey(std::uint8_t key) {
  return key == KeyEnter || key == KeyEsc || key == KeyAltXOrMinus || key == KeyF10OrD ||
         key == KeyPgDnOrQ;
}

// Walk quits on the other wait keys.
bool IsNextKey(std::uint8_t key) {
  return key == KeyEnter || key == KeyPgDnOrQ;
}
