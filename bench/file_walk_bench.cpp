// The cost of one step of the walk over a directory of matches that are not pictures: each is
// found, opened, passed over, and the screen reset. The cost per match should not grow with
// the size of the directory. Beside it, the collection check over the same directory: each
// match found, opened, judged and reported in a line; it should cost no more per match than
// the walk.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/host/headless/headless_display.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

// A directory of `count` files that are too short to be pictures, named in lower case as the
// host would usually have them, so that every open goes through the case-folding lookup.
class MatchDirectory {
 public:
  explicit MatchDirectory(int count) {
    std::mt19937_64 random{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("tarvenox-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    for (int i = 0; i < count; ++i) {
      std::ostringstream name;
      name << 'f' << i << ".dat";
      std::ofstream(path_ / name.str(), std::ios::binary) << "no";
    }
  }
  ~MatchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  MatchDirectory(const MatchDirectory&) = delete;
  MatchDirectory& operator=(const MatchDirectory&) = delete;

  std::string Pattern() const { return (path_ / "*.*").string(); }

 private:
  std::filesystem::path path_;
};

void BM_WalkNonPictures(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MatchDirectory directory(count);
  const std::string pattern = directory.Pattern();
  for (auto _ : state) {
    HeadlessDisplay display;
    const RunResult run = RunViewer(display, {pattern});
    if (run.status != 0 || run.console != "No more files.\n\n") {
      state.SkipWithError("the walk did not end with \"No more files.\"");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_match"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CheckNonPictures(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MatchDirectory directory(count);
  const std::string pattern = directory.Pattern();
  for (auto _ : state) {
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, {"--check", pattern}, hints);
    if (run.status != 1 ||
        static_cast<int>(std::count(run.console.begin(), run.console.end(), '\n')) != count) {
      state.SkipWithError("the check did not report every match as passed over");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["ns_per_match"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * count * 1e-9,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_WalkNonPictures)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckNonPictures)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
