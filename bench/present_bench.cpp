// The present path: a 640x480 frame of colour indices to the 32-bit pixels that are uploaded,
// against a plain memcpy of as many output bytes in the same run: 1,228,800 bytes at 1x, and
// 4,915,200 for the real case of a 1920x1200 desktop, the frame scaled twice into the window.
// Repetitions are interleaved at random, buffers warm; each ratio is of the medians over all
// repetitions (goal: at most 2). Then the sharp scaler against nearest neighbour at the same
// output sizes.
//
// Every buffer is aligned to 64 bytes: glibc's memcpy is many times slower when the
// destination sits a few bytes past the source modulo 4096, as two plain allocations may.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/host/frame_presentation.h"

namespace {

constexpr std::size_t FrameWidth = 640;
constexpr std::size_t FrameHeight = 480;
constexpr std::size_t FramePixels = FrameWidth * FrameHeight;
constexpr std::size_t OutputBytes = FramePixels * sizeof(std::uint32_t);

struct FreeAligned {
  void operator()(void* p) const { std::free(p); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t, FreeAligned>;

AlignedBuffer Allocate(std::size_t bytes) {
  return AlignedBuffer(static_cast<std::uint8_t*>(std::aligned_alloc(64, bytes)));
}

constexpr std::size_t ScaledTwiceBytes = OutputBytes * 4;

struct Buffers {
  AlignedBuffer indices = Allocate(FramePixels);
  AlignedBuffer source = Allocate(ScaledTwiceBytes);
  AlignedBuffer out = Allocate(ScaledTwiceBytes);
  std::uint32_t colours[16];

  Buffers() {
    std::mt19937 random(1);
    for (std::size_t i = 0; i < FramePixels; ++i) {
      indices.get()[i] = static_cast<std::uint8_t>(random() & 15);
    }
    std::memset(source.get(), 0x5A, ScaledTwiceBytes);
    std::memset(out.get(), 0, ScaledTwiceBytes);
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x00102030u * i;
  }
};

Buffers& TheBuffers() {
  static Buffers buffers;
  return buffers;
}

void BM_Memcpy(benchmark::State& state, std::size_t bytes) {
  Buffers& b = TheBuffers();
  for (auto _ : state) {
    std::memcpy(b.out.get(), b.source.get(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_Expand(benchmark::State& state, ColourExpander expand) {
  Buffers& b = TheBuffers();
  for (auto _ : state) {
    expand(b.indices.get(), FramePixels, b.colours, reinterpret_cast<std::uint32_t*>(b.out.get()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OutputBytes));
}

// The frame as the display writes it: row by row into a texture whose rows are padded.
void BM_ExpandFrameIntoPaddedRows(benchmark::State& state) {
  Buffers& b = TheBuffers();
  constexpr std::size_t Pitch = FrameWidth * 4 + 64;
  AlignedBuffer texture = Allocate(Pitch * FrameHeight);
  for (auto _ : state) {
    ExpandFrameToColours(b.indices.get(), FrameWidth, FrameHeight, b.colours, texture.get(), Pitch);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OutputBytes));
}

// The frame at twice its size, as the window shows it on a 1920x1200 desktop: four times the
// output bytes, compared with a copy of as many.
void BM_ExpandFrameScaledTwice(benchmark::State& state) {
  Buffers& b = TheBuffers();
  constexpr std::size_t Pitch = FrameWidth * 2 * 4;
  AlignedBuffer window = Allocate(Pitch * FrameHeight * 2);
  for (auto _ : state) {
    ExpandFrameScaled(b.indices.get(), FrameWidth, FrameHeight, b.colours, window.get(), Pitch,
                      FrameWidth * 2, FrameHeight * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * ScaledTwiceBytes));
}

// The frame scaled to a window's picture rectangle, sharply or by nearest neighbour: both write
// the same output bytes from the same frame, warm (the same buffers every iteration).
void BM_ScaleFrame(benchmark::State& state, bool sharp, std::size_t frameHeight,
                   std::size_t outWidth, std::size_t outHeight) {
  Buffers& b = TheBuffers();
  const std::size_t pitch = outWidth * 4;
  AlignedBuffer window = Allocate(pitch * outHeight);
  const auto scale = sharp ? ExpandFrameSharp : ExpandFrameScaled;
  for (auto _ : state) {
    scale(b.indices.get(), FrameWidth, frameHeight, b.colours, window.get(), pitch, outWidth,
          outHeight);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pitch * outHeight));
}

// The picture sizes the sharp scaler is for, each with the nearest path at the same size.
struct ScaleCase {
  const char* name;
  std::size_t frameHeight, outWidth, outHeight;
};
constexpr ScaleCase ScaleCases[] = {
    {"1.5x(960x720)", 480, 960, 720},
    {"2.25x(1440x1080)", 480, 1440, 1080},
    {"EGA(1280x960)", 350, 1280, 960},
    {"2x(1280x960)", 480, 1280, 960},
};

// Keeps every repetition's time per output byte beside the usual console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> nanosecondsPerByte;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const auto rate = run.counters.find("bytes_per_second");
        if (rate != run.counters.end() && rate->second.value > 0) {
          nanosecondsPerByte[run.run_name.function_name].push_back(1e9 / rate->second.value);
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Median(const std::string& name) const {
    std::vector<double> times = nanosecondsPerByte.at(name);
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
};

// Each benchmark and the copy it is weighed against.
struct Pairing {
  const char* name;
  const char* baseline;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Memcpy", BM_Memcpy, OutputBytes);
  benchmark::RegisterBenchmark("MemcpyScaledTwiceSize", BM_Memcpy, ScaledTwiceBytes);
  std::vector<Pairing> pairings;
  std::vector<std::string> names;
  for (const NamedColourExpander& expander : AvailableColourExpanders()) {
    names.push_back("Expand/" + std::string(expander.name));
    benchmark::RegisterBenchmark(names.back().c_str(), BM_Expand, expander.expand);
  }
  benchmark::RegisterBenchmark("ExpandFrameIntoPaddedRows", BM_ExpandFrameIntoPaddedRows);
  benchmark::RegisterBenchmark("ExpandFrameScaledTwice", BM_ExpandFrameScaledTwice);
  for (const std::string& name : names) pairings.push_back({name.c_str(), "Memcpy"});
  pairings.push_back({"ExpandFrameIntoPaddedRows", "Memcpy"});
  pairings.push_back({"ExpandFrameScaledTwice", "MemcpyScaledTwiceSize"});
  for (const ScaleCase& c : ScaleCases) {
    for (bool sharp : {false, true}) {
      benchmark::RegisterBenchmark((std::string(sharp ? "Sharp/" : "Nearest/") + c.name).c_str(),
                                   BM_ScaleFrame, sharp, c.frameHeight, c.outWidth, c.outHeight);
    }
  }

  // Repeated and interleaved unless the command line says otherwise (its flags come last and
  // win).
  std::vector<char*> arguments = {argv[0]};
  std::string repetitions = "--benchmark_repetitions=12";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  arguments.push_back(repetitions.data());
  arguments.push_back(interleaving.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nTime against memcpy of as many output bytes, medians of every repetition "
      "(goal: at most 2.0x):\n");
  for (const Pairing& pairing : pairings) {
    if (!reporter.nanosecondsPerByte.contains(pairing.name) ||
        !reporter.nanosecondsPerByte.contains(pairing.baseline)) {
      continue;
    }
    std::printf("  %-28s %5.2fx  (against %s)\n", pairing.name,
                reporter.Median(pairing.name) / reporter.Median(pairing.baseline),
                pairing.baseline);
  }
  std::printf(
      "\nSharp scaling against nearest neighbour at the same output size, warm, median of "
      "every repetition:\n");
  for (const ScaleCase& c : ScaleCases) {
    const std::string sharp = std::string("Sharp/") + c.name;
    const std::string nearest = std::string("Nearest/") + c.name;
    if (!reporter.nanosecondsPerByte.contains(sharp) ||
        !reporter.nanosecondsPerByte.contains(nearest)) {
      continue;
    }
    const double bytes = static_cast<double>(c.outWidth * c.outHeight * 4);
    std::printf("  %-18s sharp %6.3f ms, nearest %6.3f ms: %5.2fx over %zu repetitions\n", c.name,
                reporter.Median(sharp) * bytes / 1e6, reporter.Median(nearest) * bytes / 1e6,
                reporter.Median(sharp) / reporter.Median(nearest),
                reporter.nanosecondsPerByte.at(sharp).size());
  }
  return 0;
}
