/*
 * Defines the state that the command line, the search, the graphics start and the key walk share,
 * and resets it in one call, which ViewerMain makes first.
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
std::function<void(const SearchRecord&, std::span<const std::uint8_t>)> NoteRefusedFile;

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
  // A hook set before ViewerMain is dropped here.
  NoteRefusedFile = nullptr;
  ForgetShownPictures();
}
