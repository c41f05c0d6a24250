// Path splitting, DOS names and wildcards, the short aliases of long names, and the command
// line as a whole. The input is up to four words separated by zero bytes. Each word is split
// and matched on its own; the words as the host names of one directory get their DOS names,
// first as a rule, then as files that the search finds; then the words are the program's
// arguments in a scratch directory of a few pictures, palettes and things that are not files.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <utility>

#include "fuzz/fuzz_support.h"
#include "platform/names/names.h"
#include "platform/names/short_names.h"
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

std::string_view LongBase(std::string_view hostName) {
  return hostName.substr(0, hostName.rfind('.'));
}

std::string_view AliasBase(std::string_view dosName) {
  return dosName.substr(0, dosName.find('.'));
}

// The aliases of one long base share their base (the first name of each extension, in byte
// order, where two extensions clean alike), and an alias base is that of one long base alone,
// never a real DOS name's. Without the names of the long base that sorts last, every other
// name keeps its DOS name.
void CheckPairs(const std::vector<std::string>& hostNames,
                const std::vector<std::string>& dosNames) {
  std::vector<std::size_t> aliased;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!IsDosName(hostNames[i]) && !dosNames[i].empty()) aliased.push_back(i);
  }
  if (aliased.empty()) return;
  std::sort(aliased.begin(), aliased.end(), [&](std::size_t a, std::size_t b) {
    return std::pair(LongBase(hostNames[a]), hostNames[a]) <
           std::pair(LongBase(hostNames[b]), hostNames[b]);
  });
  for (std::size_t a : aliased) {
    for (std::size_t b = 0; b < hostNames.size(); ++b) {
      const bool real = IsDosName(hostNames[b]);
      if (real || (!dosNames[b].empty() && LongBase(hostNames[a]) != LongBase(hostNames[b]))) {
        FUZZ_CHECK(AliasBase(dosNames[a]) != AliasBase(dosNames[b]));
      }
    }
  }
  std::vector<std::pair<std::string_view, std::string>> seen;  // long base, cleaned extension
  std::string_view shared;
  for (std::size_t k = 0; k < aliased.size(); ++k) {
    const std::size_t i = aliased[k];
    const std::string stem = AliasStem(hostNames[i]);
    const std::size_t dot = stem.find('.');
    auto key = std::pair(LongBase(hostNames[i]), dot == std::string::npos ? "" : stem.substr(dot));
    if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
    if (k == 0 || LongBase(hostNames[aliased[k - 1]]) != key.first) shared = AliasBase(dosNames[i]);
    FUZZ_CHECK(AliasBase(dosNames[i]) == shared);
    seen.push_back(std::move(key));
  }
  std::string_view lastBase;
  for (std::size_t i : aliased) lastBase = std::max(lastBase, LongBase(hostNames[i]));
  std::vector<std::string> fewer;
  std::vector<std::string> kept;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (IsDosName(hostNames[i]) || LongBase(hostNames[i]) != lastBase) {
      fewer.push_back(hostNames[i]);
      kept.push_back(dosNames[i]);
    }
  }
  FUZZ_CHECK(DosNamesOf(fewer) == kept);
}

// The DOS names of the words as the host names of one directory: a DOS name keeps itself in
// upper case, a dot file has none, and an alias is a DOS name with a ~N tail after the start
// of its stem, the stem's extension, and taken by nothing else; in whatever order the names
// come. A directory holds each name once.
void CheckAliases(std::vector<std::string> hostNames) {
  std::sort(hostNames.begin(), hostNames.end());
  hostNames.erase(std::unique(hostNames.begin(), hostNames.end()), hostNames.end());
  std::reverse(hostNames.begin(), hostNames.end());
  const std::vector<std::string> dosNames = DosNamesOf(hostNames);
  FUZZ_CHECK(dosNames.size() == hostNames.size());
  std::vector<std::string> reversed(hostNames.rbegin(), hostNames.rend());
  const std::vector<std::string> again = DosNamesOf(reversed);
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::string& host = hostNames[i];
    const std::string& dos = dosNames[i];
    FUZZ_CHECK(again[hostNames.size() - 1 - i] == dos);
    if (IsDosName(host)) {
      FUZZ_CHECK(dos == DosUpper(host));
      continue;
    }
    if (host.empty() || host.front() == '.' || AliasStem(host).empty()) {
      FUZZ_CHECK(dos.empty());
      continue;
    }
    FUZZ_CHECK(!dos.empty() && IsDosName(dos) && DosUpper(dos) == dos);
    const std::string stem = AliasStem(host);
    const std::size_t stemDot = stem.find('.');
    const std::size_t dosDot = dos.find('.');
    FUZZ_CHECK((stemDot == std::string::npos) == (dosDot == std::string::npos));
    if (stemDot != std::string::npos) FUZZ_CHECK(stem.substr(stemDot) == dos.substr(dosDot));
    // The base's tail is its last ~ and a number from 1 up; what goes before it starts the stem.
    const std::string base = dos.substr(0, dosDot);
    const std::size_t tail = base.rfind('~');
    FUZZ_CHECK(tail != std::string::npos && tail >= 1 && tail + 1 < base.size());
    FUZZ_CHECK(base[tail + 1] != '0' &&
               std::all_of(base.begin() + static_cast<std::ptrdiff_t>(tail) + 1, base.end(),
                           [](char c) { return c >= '0' && c <= '9'; }));
    FUZZ_CHECK(stem.starts_with(base.substr(0, tail)));
    FUZZ_CHECK(MatchesDosPattern(ParseDosPattern(dos), dos));
    for (std::size_t j = 0; j < hostNames.size(); ++j) {
      if (j != i && dosNames[j] == dos) FUZZ_CHECK(hostNames[j] == host);
    }
  }
  CheckPairs(hostNames, dosNames);
}

// A word the program may take as a path without leaving the scratch directory.
bool StaysInScratchDir(std::string_view word) {
  if (word.find("..") != std::string_view::npos) return false;
  if (word.size() >= 2 && word[1] == ':') word.remove_prefix(2);
  return word.empty() || (word.front() != '/' && word.front() != '\\');
}

bool IsHostName(const std::string& word) {
  return !word.empty() && word.size() <= 255 && word != "." && word != ".." &&
         word.find('/') == std::string::npos;
}

// The words that can be host names, as files of a directory of their own: the search finds
// exactly their DOS names, in order, each standing for its own file.
void CheckSearch(const std::vector<std::string>& words) {
  const std::filesystem::path names = FuzzScratchDir() / "NAMES";
  std::error_code ignored;
  std::filesystem::remove_all(names, ignored);
  std::filesystem::create_directory(names);
  std::vector<std::string> hostNames;
  for (const std::string& word : words) {
    if (!IsHostName(word) ||
        std::find(hostNames.begin(), hostNames.end(), word) != hostNames.end()) {
      continue;
    }
    std::ofstream(names / word) << word;
    hostNames.push_back(word);
  }
  const std::vector<std::string> dosNames = DosNamesOf(hostNames);
  std::vector<std::pair<std::string, std::string>> expected;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (!dosNames[i].empty()) expected.emplace_back(dosNames[i], hostNames[i]);
  }
  std::sort(expected.begin(), expected.end());
  expected.erase(std::unique(expected.begin(), expected.end(),
                             [](const auto& a, const auto& b) { return a.first == b.first; }),
                 expected.end());
  HeadlessDisplay display;
  std::vector<std::pair<std::string, std::string>> found;
  {
    InFuzzScratchDir inside;
    RunEntry(display, [&] {
      SearchRecord record;
      for (int result = SearchFirst("NAMES/*.*", AttrAnyFile, record); result == 0;
           result = SearchNext(record)) {
        found.emplace_back(record.name, record.hostName);
        FileHandle file;
        FUZZ_CHECK(OpenFoundFile(file, record) == 0);
        std::string content(FileLength(file), '\0');
        ReadFile(file, content.data(), content.size());
        FUZZ_CHECK(content == record.hostName);
        CloseFile(file);
      }
    });
  }
  FUZZ_CHECK(found == expected);
}

void MakeScratchFiles() {
  static bool made = false;
  if (made) return;
  made = true;
  const std::filesystem::path& dir = FuzzScratchDir();
  WriteScratchFile("A.IMG", EncodeBitImage(8, 2, [](int x, int y) { return x + 8 * y; }));
  WriteScratchFile("A.PAL", std::vector<std::uint8_t>(48, 63));
  WriteScratchFile("B.IMG", EncodeBitImage(16, 1, [](int x, int) { return 15 - x; }));
  WriteScratchFile("B.PAL", std::vector<std::uint8_t>(17, 1));
  WriteScratchFile("C.IMG", std::vector<std::uint8_t>{1, 2, 3});
  WriteScratchFile("lower.img", EncodeBitImage(3, 3, [](int x, int y) { return x * y; }));
  WriteScratchFile("long-name.img", EncodeBitImage(1, 1, [](int, int) { return 9; }));
  std::filesystem::create_directory(dir / "PICS");
  std::filesystem::create_directory(dir / "F.IMG");
  WriteScratchFile("PICS/D.IMG", EncodeBitImage(9, 4, [](int x, int) { return x; }));
  WriteScratchFile("PICS/D.PAL", std::vector<std::uint8_t>(48, 7));
  FUZZ_CHECK(mkfifo((dir / "G.IMG").c_str(), 0600) == 0);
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
  CheckAliases(words);
  CheckSearch(words);
  if (!std::all_of(words.begin(), words.end(), StaysInScratchDir)) return 0;

  MakeScratchFiles();
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::PgDn, keys::Enter, keys::CapitalQ, keys::Enter});
  RunResult run;
  {
    InFuzzScratchDir inside;
    run = RunViewer(display, words);
  }
  FUZZ_CHECK(run.status == 0);
  FUZZ_CHECK(!display.screenOpen);
  static const std::string Usage =
      "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
      "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n";
  FUZZ_CHECK(run.console == Usage || run.console == "No matching files.\n" ||
             run.console == "No more files.\n\n" || run.console.empty());
  return 0;
}
