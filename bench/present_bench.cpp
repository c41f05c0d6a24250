// The present path: a 640x480 frame of colour indices to the 32-bit pixels that are uploaded,
// against a plain memcpy of the same 1,228,800 output bytes in the same run. Prints each
// expander's time as a ratio to the copy's (goal: at most 2).
//
// Every buffer is aligned to 64 bytes: glibc's memcpy is many times slower when the
// destination sits a few bytes past the source modulo 4096, as two plain allocations may.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>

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

// Keeps each benchmark's time per output byte beside the usual console report.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> nanosecondsPerByte;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        const auto rate = run.counters.find("bytes_per_second");
        if (rate != run.counters.end() && rate->second.value > 0) {
          nanosecondsPerByte[run.benchmark_name()] = 1e9 / rate->second.value;
        }
      }
    }
    ConsoleReporter::ReportRuns(runs);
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
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto copy = reporter.nanosecondsPerByte.find("Memcpy");
  if (copy == reporter.nanosecondsPerByte.end()) return 0;
  std::printf("\nTime against memcpy of as many output bytes (%zu a frame; goal: at most 2.0x):\n",
              OutputBytes);
  for (const auto& [name, ns] : reporter.nanosecondsPerByte) {
    if (name != "Memcpy") std::printf("  %-28s %5.2fx\n", name.c_str(), ns / copy->second);
  }
  return 0;
}
