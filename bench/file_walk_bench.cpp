// The walk over big directories: each match found, opened, passed over and the screen reset,
// beside a bare loop of the system calls such a walk cannot do without; the collection check
// over the same directory (each match found, opened, judged and reported in a line), which
// should cost no more per match than the walk; the first picture of a big directory; and the
// pages of a big directory that changed just before the run or keeps changing under it.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/headless/headless_display.h"
#include "platform/machine/machine.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// A directory of `count` files that are too short to be pictures, named in lower case as the
// host would usually have them, and `pictures` small pictures P000.IMG... among them.
class MatchDirectory {
 public:
  MatchDirectory(int count, int pictures = 0) {
    std::mt19937_64 random{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("tarvenox-bench-" + std::to_string(random()));
    std::filesystem::create_directories(path_);
    for (int i = 0; i < count; ++i) {
      const std::string name = "f" + std::to_string(i) + ".dat";
      const int file = open((path_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (file >= 0) {
        [[maybe_unused]] const ssize_t written = write(file, "no", 2);
        close(file);
      }
    }
    const std::vector<std::uint8_t> picture = MakeFilledImage(16, 16, 1);
    for (int i = 0; i < pictures; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "P%03d.IMG", i);
      std::ofstream(path_ / name, std::ios::binary)
          .write(reinterpret_cast<const char*>(picture.data()),
                 static_cast<std::streamsize>(picture.size()));
    }
  }
  ~MatchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  MatchDirectory(const MatchDirectory&) = delete;
  MatchDirectory& operator=(const MatchDirectory&) = delete;

  std::string Pattern(const char* name = "*.*") const { return (path_ / name).string(); }
  const std::filesystem::path& path() const { return path_; }
  // Changes the directory: a file made and removed again.
  void Touch() const {
    const std::filesystem::path file = path_ / "touch.tmp";
    close(open(file.c_str(), O_WRONLY | O_CREAT, 0644));
    unlink(file.c_str());
  }

 private:
  std::filesystem::path path_;
};

// What a walk cannot do without: the directory read and sorted, then each file opened, its
// length taken, and closed. Returns the files opened.
std::size_t BareLoop(const std::filesystem::path& directory) {
  const std::string prefix = directory.string() + "/";
  std::vector<std::string> names;
  DIR* dir = opendir(directory.c_str());
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  std::size_t opened = 0;
  for (const std::string& name : names) {
    const int file = open((prefix + name).c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (file >= 0 && fstat(file, &info) == 0) ++opened;
    if (file >= 0) close(file);
  }
  return opened;
}

bool Walk(const std::string& pattern) {
  HeadlessDisplay display;
  const RunResult run = RunViewer(display, {pattern});
  return run.status == 0 && run.console == "No more files.\n\n";
}

void BM_WalkNonPictures(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MatchDirectory directory(count);
  const std::string pattern = directory.Pattern();
  for (auto _ : state) {
    if (!Walk(pattern)) {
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

// Runs `first` and `second` once each per iteration, in turns (`first` first on even
// iterations, `second` on odd ones), and gives the times of each, in seconds.
std::pair<std::vector<double>, std::vector<double>> InTurns(benchmark::State& state,
                                                            const std::function<void()>& first,
                                                            const std::function<void()>& second) {
  std::vector<double> firstTimes;
  std::vector<double> secondTimes;
  bool firstFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool firstNow = (turn == 0) == firstFirst;
      const Clock::time_point start = Clock::now();
      (firstNow ? first : second)();
      (firstNow ? firstTimes : secondTimes).push_back(Seconds(Clock::now() - start));
    }
    state.SetIterationTime(firstTimes.back() + secondTimes.back());
    firstFirst = !firstFirst;
  }
  return {std::move(firstTimes), std::move(secondTimes)};
}

// The whole walk of 100,000 non-pictures beside the bare loop over the same files, warm (both
// run once before timing starts). Each iteration runs both, in turns: the walk first on even
// iterations, the loop first on odd ones. The counters are the medians over all iterations,
// microseconds a file, and their ratio.
void BM_WalkBesideBareLoop(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MatchDirectory directory(count);
  const std::string pattern = directory.Pattern();
  if (!Walk(pattern) || BareLoop(directory.path()) != static_cast<std::size_t>(count)) {
    state.SkipWithError("the walk or the bare loop failed");
    return;
  }
  const auto [walk, bare] = InTurns(
      state, [&] { Walk(pattern); }, [&] { BareLoop(directory.path()); });
  const double perFile = 1e6 / count;
  state.counters["walk_us_per_file"] = Median(walk) * perFile;
  state.counters["bare_us_per_file"] = Median(bare) * perFile;
  state.counters["ratio"] = Median(walk) / Median(bare);
}

// The check beside the walk over the same directory of non-pictures, warm (both run once before
// timing starts), in turns as above. The counters are the medians over all iterations,
// microseconds a match, and the check's time over the walk's.
bool Check(const std::string& pattern, int count) {
  HeadlessDisplay display;
  std::string hints;
  const RunResult run = RunTarvenox(display, {"--check", pattern}, hints);
  return run.status == 1 &&
         static_cast<int>(std::count(run.console.begin(), run.console.end(), '\n')) == count;
}

void BM_CheckBesideWalk(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  MatchDirectory directory(count);
  const std::string pattern = directory.Pattern();
  if (!Walk(pattern) || !Check(pattern, count)) {
    state.SkipWithError("the walk or the check failed");
    return;
  }
  const auto [walk, check] = InTurns(
      state, [&] { Walk(pattern); }, [&] { Check(pattern, count); });
  const double perMatch = 1e6 / count;
  state.counters["walk_us_per_match"] = Median(walk) * perMatch;
  state.counters["check_us_per_match"] = Median(check) * perMatch;
  state.counters["ratio"] = Median(check) / Median(walk);
}

// The first picture of a 100,000-entry directory: from the start of the run to the first
// key wait, and how many times a directory was read by then.
void BM_FirstPictureOfABigDirectory(benchmark::State& state) {
  MatchDirectory directory(static_cast<int>(state.range(0)), 1);
  const std::string pattern = directory.Pattern("P*.IMG");
  double reads = 0;
  for (auto _ : state) {
    HeadlessDisplay display;
    display.Keys({keys::Esc});
    const Clock::time_point start = Clock::now();
    double firstWait = 0;
    display.onPresent = [&](const FrameView&) {
      if (firstWait == 0) firstWait = Seconds(Clock::now() - start);
      reads = static_cast<double>(TheMachine().directoryReads);
    };
    RunViewer(display, {pattern});
    if (display.waits.size() != 1) {
      state.SkipWithError("the picture was not shown");
      break;
    }
    state.SetIterationTime(firstWait);
  }
  state.counters["directory_reads"] = reads;
}

// Pages of 100 pictures without palettes (each page looks for its .PAL in vain) in a
// 100,000-entry directory, a key every 20 ms: the slowest page (from a key to the next key
// wait) and the median one, in milliseconds, the run's own CPU time and its directory reads.
// The directory either changed 0.1 s before the run (`changing` 0) or is changed every 0.2 s
// by another thread while it runs (`changing` 1).
void BM_PagesOfABigDirectory(benchmark::State& state) {
  constexpr int Pictures = 100;
  constexpr auto KeyEvery = std::chrono::milliseconds(20);
  const bool changing = state.range(1) != 0;
  MatchDirectory directory(static_cast<int>(state.range(0)), Pictures);
  const std::string pattern = directory.Pattern("P*.IMG");
  std::vector<double> slowest;
  std::vector<double> median;
  std::vector<double> cpu;
  double reads = 0;
  for (auto _ : state) {
    std::atomic<bool> stop{false};
    std::thread toucher([&] {
      while (changing && !stop) {
        directory.Touch();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      }
    });
    if (!changing) {
      directory.Touch();
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    HeadlessDisplay display;
    display.keepFrames = false;
    for (int i = 0; i < Pictures; ++i) display.Keys({keys::Enter});
    std::vector<double> pages;
    Clock::time_point keyAt{};
    display.onPresent = [&](const FrameView&) {
      if (keyAt != Clock::time_point{}) pages.push_back(Seconds(Clock::now() - keyAt));
      reads = static_cast<double>(TheMachine().directoryReads);
      std::this_thread::sleep_for(KeyEvery);
      keyAt = Clock::now();
    };
    rusage before;
    getrusage(RUSAGE_THREAD, &before);
    const Clock::time_point start = Clock::now();
    RunViewer(display, {pattern});
    rusage after;
    getrusage(RUSAGE_THREAD, &after);
    stop = true;
    toucher.join();
    if (pages.size() != Pictures - 1) {
      state.SkipWithError("not every picture was shown");
      break;
    }
    slowest.push_back(*std::max_element(pages.begin(), pages.end()) * 1e3);
    median.push_back(Median(pages) * 1e3);
    const auto cpuSeconds = [](const rusage& r) {
      return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
             static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) * 1e-6;
    };
    cpu.push_back(cpuSeconds(after) - cpuSeconds(before));
    state.SetIterationTime(Seconds(Clock::now() - start));
  }
  if (slowest.empty()) return;
  state.counters["slowest_page_ms"] = *std::max_element(slowest.begin(), slowest.end());
  state.counters["median_page_ms"] = Median(median);
  state.counters["run_cpu_s"] = Median(cpu);
  state.counters["directory_reads"] = reads;
}

}  // namespace

BENCHMARK(BM_WalkNonPictures)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckNonPictures)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkBesideBareLoop)
    ->Arg(100000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckBesideWalk)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(9)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPictureOfABigDirectory)
    ->Arg(100000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PagesOfABigDirectory)
    ->Args({100000, 0})
    ->Args({100000, 1})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
