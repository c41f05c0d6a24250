// Console, keyboard, command line, directory search, file and program-end services, as the
// viewer sees them on a DOS-like host. Everything here is provided on Linux by platform/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Console -------------------------------------------------------------------------------

// With direct writing off, every character goes through the video BIOS at the cursor, so it
// shows on the graphics screen too while graphics is active.
void SetDirectScreenWriting(bool on);
void WriteText(std::string_view text);
// A number in decimal, right-aligned with blanks in a field of at least `width` characters.
void WriteText(long number, int width = 0);
// `text`, then a line end.
void WriteLine(std::string_view text = {});
// Colour 0..15 of later characters.
void SetTextColour(int colour);
// 1-based column and row of the 80x25 text grid; outside it the call is ignored.
void PlaceCursor(int column, int row);

// ---- Keyboard ------------------------------------------------------------------------------

// Waits for a key and returns its character code; a key without one gives 0 and then its scan
// code on the next call. Ctrl-Break here ends the program with status 255.
std::uint8_t ReadKeyByte();

// ---- Command line --------------------------------------------------------------------------

int ArgumentCount();
// 1-based; past the count the argument is empty.
std::string Argument(int n);
// All the arguments at once, in order (a shell's expansion may hand over many thousands).
std::vector<std::string> ArgumentWords();

// ---- Paths and directory search ------------------------------------------------------------

constexpr std::size_t MaxNamePartChars = 8;
constexpr std::size_t MaxExtensionPartChars = 4;  // dot included

struct PathParts {
  std::string directory;  // through the last separator or colon; never cut on this host
  std::string name;       // at most 8 characters
  std::string extension;  // from the first dot after the directory, at most 4 characters
};
PathParts SplitPath(std::string_view path);

// DOS file attributes, as far as the search looks at them.
constexpr std::uint8_t AttrReadOnly = 0x01;
constexpr std::uint8_t AttrHidden = 0x02;
constexpr std::uint8_t AttrSystem = 0x04;
constexpr std::uint8_t AttrArchive = 0x20;
constexpr std::uint8_t AttrAnyFile = AttrReadOnly | AttrHidden | AttrSystem | AttrArchive;

// DOS result codes that the platform reports.
constexpr int DosFileNotFound = 2;
constexpr int DosPathNotFound = 3;
constexpr int DosTooManyOpenFiles = 4;
constexpr int DosAccessDenied = 5;
constexpr int DosNoMoreFiles = 18;
constexpr int DosReadFault = 30;
constexpr int DiskReadError = 100;  // a read got fewer bytes than asked
constexpr int HeapOverflow = 203;   // a memory block could not be had

// One match of a search: the DOS name it is found by and the host file it stands for.
struct FoundFile {
  std::string name;      // upper case: the host name itself, or the short alias of a long one
  std::string hostName;  // the host file's own name in the searched directory
};

struct SearchRecord {
  std::string name;           // the found name and extension, upper case, no directory
  std::string hostName;       // the host file the search found for it
  std::string hostDirectory;  // the host directory searched: "" or ending in '/'
  // The matches of one search, read from the directory once, in ascending order of name.
  std::vector<FoundFile> matches;
  std::size_t nextMatch = 0;
  // A search over given names (SearchGiven): the names, the next to look at, and the DOS
  // directory part of the one the current match came from.
  std::vector<std::string> given;
  std::size_t nextGiven = 0;
  std::string directory;
};
// Each returns 0 and puts the found name in `record`, or a DOS error code (18: no more files).
// A pattern without a wildcard that names a host file by its long name (one DOS cannot hold)
// finds that file alone, under its alias.
int SearchFirst(std::string_view pattern, std::uint8_t attributeMask, SearchRecord& record);
int SearchNext(SearchRecord& record);

// A Linux addition, for lists of files where DOS took one pattern (a shell's expansion, a file
// manager's files): a search over `names` in the order given, each found as a search for it
// alone would find it (a name, a pattern, or a folder as its `*.*`), one after another, with
// SearchNext going on through all of them; a name that finds nothing is passed by. Returns 0
// for the first match or 2 when none of them finds a file.
int SearchGiven(std::vector<std::string> names, SearchRecord& record);

// What a path names on the host (looked up as DOS paths are), for telling a list's files and
// folders from other words.
enum class PathKind { Nothing, File, Folder, Other };
PathKind KindOfPath(std::string_view path);

// ---- Files ---------------------------------------------------------------------------------

struct FileHandle {
  int descriptor = -1;
  // The file's length as the open found it: DOS keeps a file's size in its table of open
  // files from the open on, and FileLength reports it from there.
  long long length = 0;

  FileHandle() = default;
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  // A program that ends while a file is open does not keep its descriptor.
  ~FileHandle();
};
// Opens an existing regular file for reading, positioned at its start, closing `file` first if
// it is open. Returns 0 or a DOS error code. Where the name as written is not a regular file, a
// regular file that it names without regard to case (or by alias) is opened instead.
int OpenFile(FileHandle& file, std::string_view path);
// Opens the current match of a search: the host file the search found for it.
int OpenFoundFile(FileHandle& file, const SearchRecord& record);
// Reads exactly `count` bytes; a short read ends the program with status 100, an error with a
// DOS error code. Whatever the file's length has become since FileLength reported it, a read
// that gets its bytes succeeds.
void ReadFile(FileHandle& file, void* destination, std::size_t count);
void SeekFile(FileHandle& file, std::uint32_t position);
// A Linux addition: up to `count` bytes from the file's start, without moving its position;
// the number read, 0 on an error. It never ends the program, so that a look at a file the
// viewer has refused changes nothing of the run.
std::size_t PeekFile(FileHandle& file, void* destination, std::size_t count);
std::uint32_t FileLength(FileHandle& file);
void CloseFile(FileHandle& file);

// ---- Program end ---------------------------------------------------------------------------

using ExitRoutine = void (*)();
void SetExitRoutine(ExitRoutine routine);
// Runs the exit routine once (an EndProgram inside it ends the program at once with its own
// status), then ends the program with `status`.
[[noreturn]] void EndProgram(int status);
