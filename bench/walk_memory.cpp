// Peak memory of a walk over many pictures, in-process on a display that keeps no frames:
// walk_memory <pictures> prints the resident size at the first, tenth, ... picture and the peak.
// The program holds one picture block at a time, so neither may grow with the walk.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "image/bit_image_encoder.h"
#include "tests/support/test_support.h"

namespace {

long StatusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::string(field).size());
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 100;
  ScratchDir dir;
  // The largest pictures the viewer takes (304 x 431, 65,518 bytes), each with its palette.
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "P%05d", i);
    dir.Write(std::string(name) + ".IMG",
              EncodeBitImage(304, 431, [i](int x, int y) { return (x * y + i) & 15; }));
    dir.Write(std::string(name) + ".PAL",
              std::vector<std::uint8_t>(48, static_cast<std::uint8_t>(i)));
  }
  // Every picture is answered with Enter, and no frame is kept.
  HeadlessDisplay display;
  display.keepFrames = false;
  int pictures = 0;
  display.onPresent = [&](const FrameView&) {
    ++pictures;
    if (pictures == 1 || pictures % 10 == 0) {
      std::printf("picture %5d: resident %ld kB\n", pictures, StatusKilobytes("VmRSS:"));
    }
    display.Keys({keys::Enter});
  };
  const RunResult run = RunViewer(display, {"*.IMG"});
  std::printf("walked %d pictures, status %d; peak resident %ld kB\n", pictures, run.status,
              StatusKilobytes("VmHWM:"));
  return run.status;
}
