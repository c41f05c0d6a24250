// The viewer's procedures and the few values they share. Every run starts from
// ResetViewerGlobals, so the whole program can run again in the same process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system.h"

// The LastKey of a file that was not shown: PgDn's code, so the walk goes on. What each key
// does is the key table's (key_table.h).
constexpr std::uint8_t PassedOver = 81;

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
// A Linux addition, written by the command line: the files and folders to walk, in the order
// given, when the command line is a list rather than the DOS form.
extern bool ListGiven;
extern std::vector<std::string> GivenNames;

// A Linux addition, set by the front door: told of each file that was opened but refused as
// no picture, with its first bytes (up to FirstBytesNoted), so that it can say what the file
// is. Unset, as in every run of the viewer alone, the DOS reads stay as they were.
constexpr std::size_t FirstBytesNoted = 16;
extern std::function<void(const SearchRecord&, std::span<const std::uint8_t>)> NoteRefusedFile;

void ResetViewerGlobals();

// The program: command line, the first picture, then the walk over the other matches.
void ViewerMain();
// The same once the command line is read (ReadCommandLine, after ResetViewerGlobals).
void ViewCommandLine();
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
// The palette name an argument gives: its name and extension (.PAL when it has none), looked
// for in each picture's directory.
std::string NamedPalette(std::string_view argument);
// The first match of the pattern (or of the list) into Search; false, once "No matching
// files." is said, when there is none.
bool FindFirstMatch();

// The two readings of a command line (the rule is the manual's): the DOS form, or a list of
// files and folders such as a shell's expansion hands over. Every command line the DOS form
// makes use of keeps that reading.
bool IsListCommandLine(const std::vector<std::string>& words);
// The list's words into GivenNames, the palette name and the switch.
void ReadGivenList(const std::vector<std::string>& words);
// Whether `path` is a valid picture, and whether it is a palette file of either form.
bool IsPictureFile(std::string_view path);
bool IsPaletteFile(std::string_view path);

// A Linux addition: the pictures shown so far, for going back. ShowImage notes each one it
// shows; the walk shows them again.
void NoteShown(const SearchRecord& match);
void ForgetShownPictures();
bool CanGoBack();
// Shows the picture before the current one (CanGoBack), or after it once gone back; false
// for the latter when the current one is the last shown, and the walk searches on.
void ShowPreviousPicture();
bool ShowLaterPicture();
// ShowImage, for the list's matches with the directory each came from.
void ShowMatch(const SearchRecord& match);

// The palette file of a picture: the named one, or the picture's own name with .PAL, in the
// picture's directory.
std::string PalettePathOf(const PathParts& picture);
