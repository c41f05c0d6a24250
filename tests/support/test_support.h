// Running the whole program in-process on the headless display, and making files in a scratch
// directory: shared by the tests, the fuzz targets, the benchmarks and the tools.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/adapter/adapter.h"
#include "platform/host/headless/headless_display.h"

// What a run set up by a test differs in from a plain one.
struct RunOptions {
  VideoCard card = VideoCard::Vga;
  // Runs right after every file length query, with the file still open.
  std::function<void()> afterFileLength;
};

// A whole run: its exit status, the text it wrote to the console, and the adapter as it left
// it.
struct RunResult {
  int status = 0;
  std::string console;
  Adapter adapter;
};

// Runs the viewer with these arguments on `display`.
RunResult RunViewer(HeadlessDisplay& display, std::vector<std::string> arguments,
                    RunOptions options = {});
// Runs the program as Linux starts it (the front door, then the viewer) with these arguments on
// `display`; `hints` receives what it writes to standard error.
RunResult RunTarvenox(HeadlessDisplay& display, std::vector<std::string> arguments,
                      std::string& hints, RunOptions options = {});
// Runs `entry` as the whole program on `display`, with no arguments.
RunResult RunEntry(HeadlessDisplay& display, const std::function<void()>& entry,
                   RunOptions options = {});

// The adapter of the run in progress, for code running inside one; what the caller writes
// into its frame is cleared at the next mode set like anything drawn.
Adapter& TheAdapter();

// For a run that changes its directory between one look and the next: waits until every
// directory listing the run keeps may be read again. A directory that keeps changing is read
// again no sooner than ten times its last read took after that read; a user pages far slower
// than that, but a read that a loaded machine made slow would otherwise leave the next look
// with the listing from before the change.
void LetListingsBeReadAgain();

// A fresh directory that is removed with the object; the process works inside it meanwhile.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes a file (relative to the directory), making its directories.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// Root may open and read anything, so the cases about permissions run as nobody meanwhile.
class AsUnprivilegedUser {
 public:
  AsUnprivilegedUser() {
    if (geteuid() == 0) dropped_ = seteuid(NobodyId) == 0;
  }
  ~AsUnprivilegedUser() {
    if (dropped_ && seteuid(0) != 0) std::abort();
  }
  // False when the process still runs as root, so permissions do not hold it back.
  static bool PermissionsHold() { return geteuid() != 0; }
  AsUnprivilegedUser(const AsUnprivilegedUser&) = delete;
  AsUnprivilegedUser& operator=(const AsUnprivilegedUser&) = delete;

 private:
  static constexpr uid_t NobodyId = 65534;
  bool dropped_ = false;
};

// A bit image of width x height whose pixel (x, y) has colour index pixel(x, y).
std::vector<std::uint8_t> MakeImage(int width, int height,
                                    const std::function<int(int x, int y)>& pixel);
// A picture header and then `length` bytes in all, whatever the header says the length should
// be: files that are not pictures on purpose.
std::vector<std::uint8_t> Header(std::uint16_t lastColumn, std::uint16_t lastRow,
                                 std::size_t length);
// A bit image with every pixel of one index.
std::vector<std::uint8_t> MakeFilledImage(int width, int height, int index);

// The colour index at (x, y) of a frame shown at a key wait.
inline std::uint8_t At(const ShownFrame& frame, int x, int y) {
  return frame.indices[static_cast<std::size_t>(y) * frame.width + x];
}
