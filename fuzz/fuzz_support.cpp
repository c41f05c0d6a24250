/*
 * Runs the viewer on files in a scratch directory and compares what the headless display recorded
 * with what the oracles work out. CheckShowImage writes the files, enters the directory for the
 * length of the run, and passes the recorded frame to CheckDrawnFrame. The file names are the same
 * for every input, so each run has to replace or remove what the one before it left. A failed
 * check does not return: it ends the process.
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/oracles.h"
#include "viewer/viewer.h"

// std::abort runs no atexit handlers, so the scratch directory stays on disk after a failed check.
void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

namespace {

// Empty until FuzzScratchDir has made the directory.
std::filesystem::path scratchDir;

// Takes the error_code form because an exception that leaves an atexit handler would terminate the
// process.
void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::remove_all(scratchDir, ignored);
}

}  // namespace

const std::filesystem::path& FuzzScratchDir() {
  if (scratchDir.empty()) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "tarvenox-fuzz-XXXXXX").string();
    // mkdtemp writes the unique ending over the X's in place, so it needs a string it may change.
    if (!mkdtemp(pattern.data())) FuzzCheckFailed("mkdtemp", __FILE__, __LINE__);
    scratchDir = pattern;
    std::atexit(RemoveScratchDir);
  }
  return scratchDir;
}

// Holds the directory as a descriptor, not a path, so the way back works even if it is renamed
// meanwhile. O_PATH needs no read permission on it.
InFuzzScratchDir::InFuzzScratchDir() : previous_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
  FUZZ_CHECK(previous_ >= 0 && chdir(FuzzScratchDir().c_str()) == 0);
}

InFuzzScratchDir::~InFuzzScratchDir() {
  if (fchdir(previous_) != 0) FuzzCheckFailed("fchdir", __FILE__, __LINE__);
  close(previous_);
}

void WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(FuzzScratchDir() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

// A file that is not there is no error, so callers need not know whether an earlier run wrote it.
void RemoveScratchFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(FuzzScratchDir() / name, ignored);
}

void CheckDrawnFrame(const ShownFrame& frame, std::span<const std::uint8_t> picture, int textFromX,
                     int textFromY) {
  FUZZ_CHECK(picture.size() >= 4);
  // The header holds the last column and row, low byte first: 0x7F 0x02 is 639, a width of 640.
  const int width = (picture[0] | picture[1] << 8) + 1;
  const int height = (picture[2] | picture[3] << 8) + 1;
  const int rowBytes = static_cast<int>(oracle::PictureRowBytes(static_cast<std::uint32_t>(width)));
  // Only whole rows count: with 320 bytes to a row, 1000 bytes after the header hold 3 rows, and
  // the part of a fourth must not show.
  const int heldRows = static_cast<int>((picture.size() - 4) / static_cast<std::size_t>(rowBytes));
  const int drawnRows = std::min({height, frame.height, heldRows});
  // Also keeps the comparison below from reading past the end of a row.
  FUZZ_CHECK(width <= frame.width);
  FUZZ_CHECK(frame.indices.size() == static_cast<std::size_t>(frame.width) * frame.height);
  static const std::vector<std::uint8_t> blank(4096, 0);
  FUZZ_CHECK(static_cast<std::size_t>(frame.width) <= blank.size());
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* row = frame.indices.data() + static_cast<std::size_t>(y) * frame.width;
    int x = 0;
    if (y < drawnRows) {
      for (; x < width; ++x) {
        FUZZ_CHECK(row[x] == oracle::PicturePixel(picture, static_cast<std::uint32_t>(x),
                                                  static_cast<std::uint32_t>(y)));
      }
    }
    // Outside the picture the screen stays cleared, but for the text cells.
    const int blankTo = y < textFromY ? frame.width : std::max(x, textFromX);
    // With text allowed from x 432 and y 304, row 310 of a picture 100 wide is checked from 100 to
    // 431. A picture 500 wide already covers that stretch, so nothing is left to compare. Below
    // the picture x is 0.
    if (blankTo > x) {
      FUZZ_CHECK(std::memcmp(row + x, blank.data(), static_cast<std::size_t>(blankTo - x)) == 0);
    }
  }
}

void CheckShowImage(std::span<const std::uint8_t> picture,
                    std::optional<std::span<const std::uint8_t>> palette, bool ega) {
  WriteScratchFile("X.IMG", picture);
  if (palette) {
    WriteScratchFile("X.PAL", *palette);
  } else {
    // An X.PAL left by an earlier input would otherwise colour this run.
    RemoveScratchFile("X.PAL");
  }
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  std::vector<std::string> arguments{"X.IMG"};
  if (ega) arguments.push_back("/e");
  RunResult run;
  {
    // The block ends the stay in the scratch directory as soon as the run is over; `run` is
    // declared outside to outlive it.
    InFuzzScratchDir inside;
    run = RunViewer(display, arguments);
  }

  FUZZ_CHECK(run.status == 0);
  FUZZ_CHECK(run.console == "No more files.\n\n");
  FUZZ_CHECK(!display.screenOpen && display.screensOpened == 1 && display.screensClosed == 1);
  // A picture that cannot be shown still opens and closes the screen once and ends normally, but
  // never waits for a key.
  if (!oracle::IsShowablePicture(picture)) {
    FUZZ_CHECK(display.waits.empty());
    return;
  }
  FUZZ_CHECK(display.waits.size() == 1);
  const ShownFrame& frame = display.waits.front();
  FUZZ_CHECK(frame.width == 640 && frame.height == (ega ? 350 : 480));
  const int cellHeight = ega ? 14 : 16;
  // Text may start at x 432, and at y 304 in VGA (19 * 16) or 266 in EGA (19 * 14).
  CheckDrawnFrame(frame, picture, 54 * 8, 19 * cellHeight);
  FUZZ_CHECK(frame.colours == oracle::ColoursAfterPalette(palette, ega));
}
