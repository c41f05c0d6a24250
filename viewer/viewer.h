// The viewer's procedures and the few values they share. Every run starts from
// ResetViewerGlobals, so the whole program can run again in the same process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system.h"

// The key codes that end the wait after a picture.
constexpr std::uint8_t KeyEnter = 13;
constexpr std::uint8_t KeyEsc = 27;
constexpr std::uint8_t KeyAltXOrMinus = 45;
constexpr std::uint8_t KeyF10OrD = 68;
constexpr std::uint8_t KeyPgDnOrQ = 81;
constexpr std::uint8_t PassedOver = KeyPgDnOrQ;  // the LastKey of a file that was not shown

bool IsWaitKey(std::uint8_t key);
bool IsNextKey(std::uint8_t key);

// Written by the command line.
extern std::string FilePattern;
extern std::string SecondArg;
extern std::string ThirdArg;
extern std::string ImageDir;
extern std::string PaletteName;
extern bool ForceEGA;
extern SearchRecord Search;
// Written by StartGraphics.
extern std::int16_t GraphDriver;
extern std::int16_t GraphMode;
extern bool IsVGA;
// Written by ShowImage.
extern std::uint8_t LastKey;

void ResetViewerGlobals();

// The program: command line, the first picture, then the walk over the other matches.
void ViewerMain();
void StartGraphics();
[[noreturn]] void QuitViewer();
// The current match of a search.
void ShowImage(const SearchRecord& match);
void LoadPalette(std::string_view palettePath);

// The steps and rules the program is made of, for whatever else reports on them.
void WriteUsage();
// Sets the pattern, the picture directory, the palette name and the switch from the arguments.
void ReadCommandLine();
// "/E" or "/e", whatever follows.
bool IsEgaSwitch(std::string_view argument);
// A name whose extension is .PAL: the walk passes it by.
bool IsPaletteName(std::string_view name);
// The first match of the pattern into Search; false, once "No matching files." is said, when
// there is none.
bool FindFirstMatch();

// The palette file of a picture: the named one, or the picture's own name with .PAL, in the
// picture's directory.
std::string PalettePathOf(const PathParts& picture);
