// The Linux front door on hostile command lines: up to five words separated by zero bytes, as
// the program's arguments in a scratch directory of pictures, palettes, long names and things
// that are not files. Whatever the words, a run opens no window it leaves open and ends with
// a status the manual names; every hint is one printable line; a command line that is no
// option runs the viewer exactly as it runs without the front door; and the check reports each
// match on a line of its own.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "fuzz/fuzz_support.h"
#include "platform/names/names.h"

namespace {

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
  WriteScratchFile("A.IMG", EncodeBitImage(8, 2, [](int x, int y) { return x + 8 * y; }));
  WriteScratchFile("A.PAL", std::vector<std::uint8_t>(48, 63));
  WriteScratchFile("B.IMG", EncodeBitImage(16, 1, [](int x, int) { return 15 - x; }));
  WriteScratchFile("B.PAL", std::vector<std::uint8_t>(17, 1));
  WriteScratchFile("C.IMG", std::vector<std::uint8_t>{1, 2, 3});
  WriteScratchFile("my picture.img", EncodeBitImage(3, 3, [](int x, int y) { return x * y; }));
  WriteScratchFile("caf\xe9.long.img", EncodeBitImage(1, 1, [](int, int) { return 9; }));
  WriteScratchFile("new\nline.img", EncodeBitImage(1, 1, [](int, int) { return 9; }));
  std::filesystem::create_directory("PICS");
  std::filesystem::create_directory("dir.img");
  WriteScratchFile("PICS/D.IMG", EncodeBitImage(9, 4, [](int x, int) { return x; }));
  FUZZ_CHECK(mkfifo("fifo name.img", 0600) == 0);
  FUZZ_CHECK(mkfifo("G.IMG", 0600) == 0);
}

bool IsPrintableLine(std::string_view line) {
  return std::none_of(line.begin(), line.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> words;
  for (std::size_t start = 0; start <= input.size() && words.size() < 5;) {
    std::size_t end = std::min(input.find('\0', start), input.size());
    words.emplace_back(input.substr(start, end - start));
    start = end + 1;
  }
  if (!std::all_of(words.begin(), words.end(), StaysInScratchDir)) return 0;

  InFuzzScratchDir inside;
  MakeScratchFiles();
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::PgDn, keys::Enter, keys::CapitalQ, keys::Enter});
  std::string hints;
  const RunResult run = RunTarvenox(display, words, hints);
  FUZZ_CHECK(run.status == 0 || run.status == 1 || run.status == 2);
  FUZZ_CHECK(!display.screenOpen);

  std::istringstream hintLines(hints);
  for (std::string line; std::getline(hintLines, line);) {
    FUZZ_CHECK(line.starts_with("tarvenox: "));
    FUZZ_CHECK(IsPrintableLine(line));
  }
  FUZZ_CHECK(hints.empty() || hints.back() == '\n');

  // The first argument as the program sees it: words of blanks are none.
  std::string first;
  for (const std::string& word : words) {
    if (std::any_of(word.begin(), word.end(), [](char c) { return c > 32 || c < 0; })) {
      first = word;
      break;
    }
  }
  if (first == "--check") {
    FUZZ_CHECK(display.screensOpened == 0);
    std::istringstream lines(run.console);
    for (std::string line; std::getline(lines, line);) {
      FUZZ_CHECK(line == "No matching files." || IsDosName(line.substr(0, line.find(' '))));
    }
    return 0;
  }
  if (first == "--help" || first == "-h" || first == "/?" || first == "--version" ||
      first == "-V") {
    FUZZ_CHECK(run.status == 0 && display.screensOpened == 0 && hints.empty());
    return 0;
  }
  HeadlessDisplay plainDisplay;
  plainDisplay.Keys({keys::Enter, keys::PgDn, keys::Enter, keys::CapitalQ, keys::Enter});
  const RunResult plain = RunViewer(plainDisplay, words);
  FUZZ_CHECK(run.status == plain.status);
  FUZZ_CHECK(run.console == plain.console);
  FUZZ_CHECK(display.waits.size() == plainDisplay.waits.size());
  return 0;
}
