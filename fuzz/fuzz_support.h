// What the fuzz targets share beyond the test support: a scratch directory for the files a run
// reads, and checks of a whole run against the oracles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "image/bit_image_encoder.h"
#include "platform/host/headless/headless_display.h"
#include "tests/support/oracles.h"
#include "tests/support/test_support.h"

// Stops the process so that libFuzzer (or the replay) reports the input as a finding.
#define FUZZ_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__); \
  } while (0)
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// A fresh directory for this process, made on the first call and removed when the process
// ends; the files of the runs are written there.
const std::filesystem::path& FuzzScratchDir();
void WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes);
void RemoveScratchFile(const std::string& name);

// Works inside the scratch directory while it lives, and goes back to the working directory
// of before on the way out: libFuzzer reads and writes its corpus by the paths it was given,
// which may be relative.
class InFuzzScratchDir {
 public:
  InFuzzScratchDir();
  ~InFuzzScratchDir();
  InFuzzScratchDir(const InFuzzScratchDir&) = delete;
  InFuzzScratchDir& operator=(const InFuzzScratchDir&) = delete;

 private:
  int previous_;
};

// Checks a frame against a picture drawn at the top-left corner of a cleared screen: the
// rows drawn hold the picture, the rest of the screen keeps colour 0 except where `textFrom`
// says text may be (from that x and y onwards).
void CheckDrawnFrame(const ShownFrame& frame, std::span<const std::uint8_t> picture, int textFromX,
                     int textFromY);

// Runs the viewer on X.IMG (and X.PAL when a palette is given) in the scratch directory, with
// Enter as the one key, and checks everything the run shows: status, console, the frame drawn
// and the colours it is shown in.
void CheckShowImage(std::span<const std::uint8_t> picture,
                    std::optional<std::span<const std::uint8_t>> palette, bool ega);
