// The whole of ShowImage for a 640x204 picture from a warm cache: open, checks, the one read,
// the palette look-up (none there), the panel, drawing, and the key wait answered at once.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/bit_image.h"
#include "image/bit_image_encoder.h"
#include "platform/host/headless/headless_display.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

constexpr int Width = 640;
constexpr int Height = 204;

void WritePicture(const std::filesystem::path& path) {
  const std::vector<std::uint8_t> image =
      EncodeBitImage(Width, Height, [](int x, int y) { return (x * 37 + y * 11 + x / 8) % 16; });
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()),
             static_cast<std::streamsize>(image.size()));
}

benchmark::State* runningState = nullptr;
std::string pictureDir;

// The program's own start-up, then ShowImage again and again on the same file.
void ShowRepeatedly() {
  ResetViewerGlobals();
  SetDirectScreenWriting(false);
  ImageDir = pictureDir;
  SetExitRoutine(QuitViewer);
  StartGraphics();
  SearchRecord match;
  if (SearchFirst(pictureDir + "P.IMG", AttrAnyFile, match) != 0) {
    runningState->SkipWithError("no P.IMG");
    QuitViewer();
  }
  for (auto _ : *runningState) {
    ShowImage(match);
    if (LastKey == PassedOver) runningState->SkipWithError("the picture was passed over");
  }
  QuitViewer();
}

void ShowImageWarm(benchmark::State& state) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tarvenox-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  WritePicture(dir / "P.IMG");
  pictureDir = dir.string() + "/";
  runningState = &state;

  // Every key wait is answered with Enter and no frame is kept, so that a long run holds no
  // memory.
  HeadlessDisplay display;
  display.keepFrames = false;
  display.onPresent = [&display](const FrameView&) { display.Keys({keys::Enter}); };
  RunEntry(display, ShowRepeatedly);

  std::filesystem::remove_all(dir);
  state.SetItemsProcessed(state.iterations() * Width * Height);
}
BENCHMARK(ShowImageWarm)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
