// Path splitting, DOS names and wildcards, and the command line as a whole. The input is up to
// four words separated by zero bytes. Each word is split and matched on its own; then the
// words are the program's arguments in a scratch directory of a few pictures, palettes and
// things that are not files.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "platform/dos/names.h"
#include "platform/system.h"

namespace {

bool IsDirectoryEnd(char c) {
  return c == '\\' || c == '/' || c == ':';
}

void CheckSplitPath(std::string_view word) {
  const PathParts parts = SplitPath(word);
  FUZZ_CHECK(word.starts_with(parts.directory));
  FUZZ_CHECK(parts.directory.empty() || IsDirectoryEnd(parts.directory.back()));
  const std::string_view rest = word.substr(parts.directory.size());
  FUZZ_CHECK(std::none_of(rest.begin(), rest.end(), IsDirectoryEnd));
  const std::size_t dot = rest.find('.');
  FUZZ_CHECK(parts.name == rest.substr(0, dot).substr(0, 8));
  FUZZ_CHECK(parts.extension ==
             (dot == std::string_view::npos ? "" : rest.substr(dot).substr(0, 4)));
}

// The 11 characters a DOS name or pattern compares as: name and extension fields, padded with
// blanks, upper case, each `*` turned into `?` to the end of its field.
std::string Fields(std::string_view text) {
  const std::size_t dot = text.find('.');
  const std::string_view parts[2] = {text.substr(0, dot), dot == std::string_view::npos
                                                              ? std::string_view{}
                                                              : text.substr(dot + 1)};
  const std::size_t widths[2] = {8, 3};
  std::string fields;
  for (int f = 0; f < 2; ++f) {
    std::string field(widths[f], ' ');
    for (std::size_t i = 0; i < widths[f] && i < parts[f].size(); ++i) {
      if (parts[f][i] == '*') {
        std::fill(field.begin() + static_cast<std::ptrdiff_t>(i), field.end(), '?');
        break;
      }
      const char c = parts[f][i];
      field[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
    }
    fields += field;
  }
  return fields;
}

bool FieldsMatch(std::string_view pattern, std::string_view name) {
  const std::string p = Fields(pattern);
  const std::string n = Fields(name);
  for (std::size_t i = 0; i < p.size(); ++i) {
    if (p[i] != '?' && p[i] != n[i]) return false;
  }
  return true;
}

void CheckDosName(std::string_view name) {
  if (!IsDosName(name)) return;
  FUZZ_CHECK(std::all_of(name.begin(), name.end(), [](char c) {
    return static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127;
  }));
  FUZZ_CHECK(!name.starts_with('.') && std::count(name.begin(), name.end(), '.') <= 1);
  FUZZ_CHECK(IsDosName(DosUpper(name)));
  FUZZ_CHECK(MatchesDosPattern(ParseDosPattern(name), name));
  FUZZ_CHECK(MatchesDosPattern(ParseDosPattern(name), DosUpper(name)));
  FUZZ_CHECK(MatchesDosPattern(ParseDosPattern("*.*"), name));
  FUZZ_CHECK(MatchesDosPattern(ParseDosPattern("*"), name) ==
             (name.find('.') == std::string_view::npos));
}

void CheckPattern(std::string_view pattern, std::string_view name) {
  if (!IsDosName(name)) return;
  FUZZ_CHECK(MatchesDosPattern(ParseDosPattern(pattern), name) == FieldsMatch(pattern, name));
}

// A word the program may take as a path without leaving the scratch directory.
bool StaysInScratchDir(std::string_view word) {
  if (word.find("..") != std::string_view::npos) return false;
  if (word.size() >= 2 && word[1] == ':') word.remove_prefix(2);
  return word.empty() || (word.front() != '/' && word.front() != '\\');
}

void MakeScratchFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  EnterFuzzScratchDir();
  WriteScratchFile("A.IMG", EncodeBitImage(8, 2, [](int x, int y) { return x + 8 * y; }));
  WriteScratchFile("A.PAL", std::vector<std::uint8_t>(48, 63));
  WriteScratchFile("B.IMG", EncodeBitImage(16, 1, [](int x, int) { return 15 - x; }));
  WriteScratchFile("B.PAL", std::vector<std::uint8_t>(17, 1));
  WriteScratchFile("C.IMG", std::vector<std::uint8_t>{1, 2, 3});
  WriteScratchFile("lower.img", EncodeBitImage(3, 3, [](int x, int y) { return x * y; }));
  WriteScratchFile("long-name.img", EncodeBitImage(1, 1, [](int, int) { return 9; }));
  std::filesystem::create_directory("PICS");
  std::filesystem::create_directory("F.IMG");
  WriteScratchFile("PICS/D.IMG", EncodeBitImage(9, 4, [](int x, int) { return x; }));
  WriteScratchFile("PICS/D.PAL", std::vector<std::uint8_t>(48, 7));
  FUZZ_CHECK(mkfifo("G.IMG", 0600) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= input.size() && words.size() < 4;) {
    std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  for (const std::string& word : words) {
    CheckSplitPath(word);
    const PathParts parts = SplitPath(word);
    CheckDosName(parts.name + parts.extension);
    CheckDosName(word);
  }
  if (words.size() >= 2) CheckPattern(words[0], words[1]);
  if (!std::all_of(words.begin(), words.end(), StaysInScratchDir)) return 0;

  MakeScratchFiles();
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::PgDn, keys::Enter, keys::CapitalQ, keys::Enter});
  const RunResult run = RunViewer(display, words);
  FUZZ_CHECK(run.status == 0);
  FUZZ_CHECK(!display.screenOpen);
  static const std::string Usage =
      "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
      "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n";
  FUZZ_CHECK(run.console == Usage || run.console == "No matching files.\n" ||
             run.console == "No more files.\n\n" || run.console.empty());
  return 0;
}
