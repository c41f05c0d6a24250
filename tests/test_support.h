// Helpers for running the whole program in-process and for making files in a scratch
// directory.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "platform/host.h"

using RunResult = CapturedRun;

// Runs the program with these arguments on `display`.
RunResult RunViewer(HeadlessDisplay& display, std::vector<std::string> arguments);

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
std::vector<std::uint8_t> MakeImage(int width, int height, int (*pixel)(int x, int y));
// A bit image with every pixel of one index.
std::vector<std::uint8_t> MakeFilledImage(int width, int height, int index);

// The colour index at (x, y) of a frame shown at a key wait.
inline std::uint8_t At(const ShownFrame& frame, int x, int y) {
  return frame.indices[static_cast<std::size_t>(y) * frame.width + x];
}
