// The thumbnailer's own work, without process start-up: refusing a 4 GiB disk image (a stat
// and 4 bytes), refusing a small file that is no picture, and a whole 128-pixel thumbnail of
// a 640x204 picture, each from a warm cache.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "companions/common/failure.h"
#include "companions/thumbnailer/thumbnail.h"
#include "image/bit_image_encoder.h"
#include "tests/support/test_support.h"

namespace {

void Refuse(benchmark::State& state, const char* name) {
  for (auto _ : state) {
    try {
      MakeThumbnail(name, 128);
      state.SkipWithError("made a thumbnail of a non-picture");
    } catch (const Failure&) {
    }
  }
}

void BM_RefuseDiskImage(benchmark::State& state) {
  ScratchDir dir;
  std::ofstream("DISK.IMG", std::ios::binary) << "\xEB\x3C\x90\x4D";  // a boot sector's start
  if (truncate("DISK.IMG", std::int64_t{4} << 30) != 0) state.SkipWithError("truncate");
  Refuse(state, "DISK.IMG");
}
BENCHMARK(BM_RefuseDiskImage)->Unit(benchmark::kMicrosecond);

void BM_RefuseSmallNonPicture(benchmark::State& state) {
  ScratchDir dir;
  dir.Write("NOTES.IMG", std::vector<std::uint8_t>(4000, 'x'));
  Refuse(state, "NOTES.IMG");
}
BENCHMARK(BM_RefuseSmallNonPicture)->Unit(benchmark::kMicrosecond);

void BM_ThumbnailOfWidePicture(benchmark::State& state) {
  ScratchDir dir;
  dir.Write("WIDE.IMG",
            EncodeBitImage(640, 204, [](int x, int y) { return (x / 8 + y / 4) % 16; }));
  for (auto _ : state) benchmark::DoNotOptimize(MakeThumbnail("WIDE.IMG", 128));
}
BENCHMARK(BM_ThumbnailOfWidePicture)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
