// The present path: a 640x480 frame of colour indices to the 32-bit pixels that are uploaded,
// against a plain memcpy of the same 1,228,800 output bytes in the same run. Prints each
// expander's time as a ratio to the copy's (goal: at most 2).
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

struct Buffers {
  AlignedBuffer indices = Allocate(FramePixels);
  AlignedBuffer source = Allocate(OutputBytes);
  AlignedBuffer out = Allocate(OutputBytes);
  std::uint32_t colours[16];

  Buffers() {
    std::mt19937 random(1);
    for (std::size_t i = 0; i < FramePixels; ++i) {
      indices.get()[i] = static_cast<std::uint8_t>(random() & 15);
    }
    std::memset(source.get(), 0x5A, OutputBytes);
    std::memset(out.get(), 0, OutputBytes);
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x00102030u * i;
  }
};

Buffers& TheBuffers() {
  static Buffers buffers;
  return buffers;
}

void BM_Memcpy(benchmark::State& state) {
  Buffers& b = TheBuffers();
  for (auto _ : state) {
    std::memcpy(b.out.get(), b.source.get(), OutputBytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OutputBytes));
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

// The frame at twice its size, as the window shows it on a full-HD desktop: four times the
// output bytes, so compare it with four copies.
void BM_ExpandFrameScaledTwice(benchmark::State& state) {
  Buffers& b = TheBuffers();
  constexpr std::size_t Pitch = FrameWidth * 2 * 4;
  AlignedBuffer window = Allocate(Pitch * FrameHeight * 2);
  for (auto _ : state) {
    ExpandFrameScaled(b.indices.get(), FrameWidth, FrameHeight, b.colours, window.get(), Pitch,
                      FrameWidth * 2, FrameHeight * 2);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * OutputBytes * 4));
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

// Keeps each benchmark's time per output byte, every repetition of it, beside the usual console
// report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanosecondsPerByte;
  std::map<std::string, std::vector<double>> everyRepetition;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const auto rate = run.counters.find("bytes_per_second");
        if (rate != run.counters.end() && rate->second.value > 0) {
          nanosecondsPerByte[run.run_name.function_name] = 1e9 / rate->second.value;
          everyRepetition[run.run_name.function_name].push_back(1e9 / rate->second.value);
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  double Median(const std::string& name) const {
    std::vector<double> times = everyRepetition.at(name);
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark("Memcpy", BM_Memcpy);
  for (const NamedColourExpander& expander : AvailableColourExpanders()) {
    benchmark::RegisterBenchmark(("Expand/" + std::string(expander.name)).c_str(), BM_Expand,
                                 expander.expand);
  }
  benchmark::RegisterBenchmark("ExpandFrameIntoPaddedRows", BM_ExpandFrameIntoPaddedRows);
  benchmark::RegisterBenchmark("ExpandFrameScaledTwice", BM_ExpandFrameScaledTwice);
  for (const ScaleCase& c : ScaleCases) {
    for (bool sharp : {false, true}) {
      benchmark::RegisterBenchmark((std::string(sharp ? "Sharp/" : "Nearest/") + c.name).c_str(),
                                   BM_ScaleFrame, sharp, c.frameHeight, c.outWidth, c.outHeight);
    }
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  std::printf(
      "\nSharp scaling against nearest neighbour at the same output size, warm, median of "
      "every repetition:\n");
  for (const ScaleCase& c : ScaleCases) {
    const std::string sharp = std::string("Sharp/") + c.name;
    const std::string nearest = std::string("Nearest/") + c.name;
    if (!reporter.everyRepetition.contains(sharp) || !reporter.everyRepetition.contains(nearest)) {
      continue;
    }
    const double bytes = static_cast<double>(c.outWidth * c.outHeight * 4);
    std::printf("  %-18s sharp %6.3f ms, nearest %6.3f ms: %5.2fx over %zu repetitions\n", c.name,
                reporter.Median(sharp) * bytes / 1e6, reporter.Median(nearest) * bytes / 1e6,
                reporter.Median(sharp) / reporter.Median(nearest),
                reporter.everyRepetition.at(sharp).size());
  }
  const auto copy = reporter.nanosecondsPerByte.find("Memcpy");
  if (copy == reporter.nanosecondsPerByte.end()) return 0;
  std::printf("\nTime against memcpy of as many output bytes (%zu a frame; goal: at most 2.0x):\n",
              OutputBytes);
  for (const auto& [name, ns] : reporter.nanosecondsPerByte) {
    if (name != "Memcpy") std::printf("  %-28s %5.2fx\n", name.c_str(), ns / copy->second);
  }
  return 0;
}
