// A file's first bytes as the front door looks at them when the viewer refuses it: the input is
// the file, given to the viewer and to --check as X.IMG. A file shown gets no word; a refused
// one (of a header's length at least) gets the photo line exactly when its first bytes are of
// a format the converter reads,
// the format the sniff names, and --check gives the same as its reason.
#include <string>

#include "fuzz/fuzz_support.h"
#include "image/format_sniff.h"
#include "image/picture_rule.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  // A file too short for a picture's header is passed over before it is looked at.
  const FormatSniff* format = HoldsPictureHeader(size) ? SniffFormat(file) : nullptr;

  InFuzzScratchDir inside;
  WriteScratchFile("X.IMG", file);
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  std::string hints;
  const RunResult run = RunTarvenox(display, {"X.IMG"}, hints);
  FUZZ_CHECK(run.status == 0);
  const bool shown = !display.waits.empty();
  const std::string command = "tarvenox-convert X.IMG X.IMG --fit";
  if (shown || !format) {
    FUZZ_CHECK(hints.empty());
  } else {
    FUZZ_CHECK(hints == "tarvenox: X.IMG is a " + std::string(format->name) +
                            " image, not a picture, and is passed over: " + command +
                            " makes a picture of it\n");
  }

  HeadlessDisplay checkDisplay;
  std::string checkHints;
  const RunResult check = RunTarvenox(checkDisplay, {"--check", "X.IMG"}, checkHints);
  FUZZ_CHECK(check.status == (shown ? 0 : 1));
  const bool named = check.console.find("passed over: a ") != std::string::npos &&
                     check.console.find(command + " makes a picture of it\n") != std::string::npos;
  FUZZ_CHECK(named == (!shown && format != nullptr));
  RemoveScratchFile("X.IMG");
  return 0;
}
