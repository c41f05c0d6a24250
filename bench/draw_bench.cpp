// Drawing a picture against the two things it could be weighed with: a plain copy of as many
// frame bytes (the floor), and SDL2_image loading the same pixels from a 16-colour PCX (the
// loader a developer would otherwise reach for). Prints the ratios after the table, of the
// medians over all repetitions: run it with --benchmark_repetitions=10
// --benchmark_enable_random_interleaving=true (bench/figures.sh does).
#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "image/bit_image.h"
#include "image/bit_image_encoder.h"
#include "platform/adapter/adapter.h"
#include "platform/graphics.h"
#include "platform/host/headless/headless_display.h"
#include "tests/support/test_support.h"

namespace {

struct Size {
  int width, height;
};
constexpr Size Sizes[] = {{640, 204}, {272, 480}};

int Pattern(int x, int y) {
  return (x * 7 + y * 3 + x / 16 + y / 5) % 16;
}

// 64-byte aligned, so that neither side of a copy starts a few bytes past the other modulo
// a page (glibc's copy slows down many times over then).
struct AlignedFree {
  void operator()(std::uint8_t* p) const { std::free(p); }
};
using AlignedBytes = std::unique_ptr<std::uint8_t[], AlignedFree>;
AlignedBytes AllocateAligned(std::size_t size) {
  return AlignedBytes(static_cast<std::uint8_t*>(std::aligned_alloc(64, (size + 63) / 64 * 64)));
}

// The picture in the bit-image layout, in a 64-byte aligned block.
AlignedBytes MakeBitImage(Size size, std::size_t& length) {
  const std::vector<std::uint8_t> encoded = EncodeBitImage(size.width, size.height, Pattern);
  length = encoded.size();
  AlignedBytes image = AllocateAligned(length);
  std::memcpy(image.get(), encoded.data(), length);
  return image;
}

// ---- A 16-colour PCX of the same pixels ----------------------------------------------------

void PutWord(std::vector<std::uint8_t>& out, std::size_t at, int value) {
  out[at] = static_cast<std::uint8_t>(value & 0xFF);
  out[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Runs of up to 63 equal bytes as a count byte (top two bits set) and the value; a single
// byte below 0xC0 stands for itself. Each plane line is encoded on its own.
void EncodeRuns(const std::vector<std::uint8_t>& line, std::vector<std::uint8_t>& out) {
  for (std::size_t i = 0; i < line.size();) {
    std::size_t run = 1;
    while (i + run < line.size() && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 | run));
    out.push_back(line[i]);
    i += run;
  }
}

// Version 5, RLE, 1 bit per pixel in 4 planes (plane 0 holds index bit 0), the 16 colours in
// the header.
std::vector<std::uint8_t> MakePcx(Size size) {
  const int bytesPerLine = (size.width + 15) / 16 * 2;  // always even
  std::vector<std::uint8_t> pcx(128, 0);
  pcx[0] = 0x0A;
  pcx[1] = 5;
  pcx[2] = 1;
  pcx[3] = 1;
  PutWord(pcx, 8, size.width - 1);
  PutWord(pcx, 10, size.height - 1);
  PutWord(pcx, 12, 96);
  PutWord(pcx, 14, 96);
  for (int i = 0; i < 16; ++i) {
    pcx[16 + 3 * i] = static_cast<std::uint8_t>((i & 4 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
    pcx[17 + 3 * i] = static_cast<std::uint8_t>((i & 2 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
    pcx[18 + 3 * i] = static_cast<std::uint8_t>((i & 1 ? 0xAA : 0) + (i & 8 ? 0x55 : 0));
  }
  pcx[65] = 4;
  PutWord(pcx, 66, bytesPerLine);
  PutWord(pcx, 68, 1);
  std::vector<std::uint8_t> line(static_cast<std::size_t>(bytesPerLine));
  for (int y = 0; y < size.height; ++y) {
    for (int plane = 0; plane < 4; ++plane) {
      std::fill(line.begin(), line.end(), 0);
      for (int x = 0; x < size.width; ++x) {
        if (Pattern(x, y) & (1 << plane)) line[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
      }
      EncodeRuns(line, pcx);
    }
  }
  return pcx;
}

SDL_Surface* LoadPcx(const std::vector<std::uint8_t>& pcx) {
  return IMG_Load_RW(SDL_RWFromConstMem(pcx.data(), static_cast<int>(pcx.size())), 1);
}

// ---- The three contenders ------------------------------------------------------------------

// Runs `body` inside the program with graphics started in the VGA mode.
void WithVgaGraphics(const std::function<void()>& body) {
  HeadlessDisplay display;
  RunEntry(display, [&] {
    std::int16_t driver = DriverVga;
    std::int16_t mode = ModeVgaHigh;
    InitGraph(driver, mode, "");
    if (!TheAdapter().active) throw std::runtime_error("graphics did not start");
    body();
  });
}

void Draw(benchmark::State& state) {
  WithVgaGraphics([&state] {
    const Size size = Sizes[state.range(0)];
    std::size_t length = 0;
    AlignedBytes image = MakeBitImage(size, length);
    std::uint8_t* frame = TheAdapter().frame.indices.data();
    for (auto _ : state) {
      DrawBitImage(0, 0, {image.get(), length}, CopyPut);
      benchmark::DoNotOptimize(frame);
      benchmark::ClobberMemory();
    }
    // The drawn picture must be the pattern, or the figures mean nothing.
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        if (frame[y * ScreenWidthPx + x] != Pattern(x, y)) state.SkipWithError("drawn wrong");
      }
    }
    state.SetItemsProcessed(state.iterations() * size.width * size.height);
  });
}

void Memcpy(benchmark::State& state) {
  const Size size = Sizes[state.range(0)];
  const std::size_t bytes = static_cast<std::size_t>(size.width) * size.height;
  AlignedBytes source = AllocateAligned(bytes);
  AlignedBytes destination = AllocateAligned(bytes);
  std::memset(source.get(), 7, bytes);
  std::memset(destination.get(), 0, bytes);
  for (auto _ : state) {
    std::memcpy(destination.get(), source.get(), bytes);
    benchmark::DoNotOptimize(destination.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void PcxLoad(benchmark::State& state) {
  const Size size = Sizes[state.range(0)];
  const std::vector<std::uint8_t> pcx = MakePcx(size);
  SDL_Surface* check = LoadPcx(pcx);
  if (!check) {
    state.SkipWithError(IMG_GetError());
    return;
  }
  bool same = check->w == size.width && check->h == size.height && check->format->BitsPerPixel == 8;
  for (int y = 0; same && y < size.height; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(check->pixels) + y * check->pitch;
    for (int x = 0; x < size.width; ++x) same = same && row[x] == Pattern(x, y);
  }
  SDL_FreeSurface(check);
  if (!same) {
    state.SkipWithError("the PCX does not hold the same pixels");
    return;
  }
  for (auto _ : state) {
    SDL_Surface* surface = LoadPcx(pcx);
    benchmark::DoNotOptimize(surface);
    SDL_FreeSurface(surface);
  }
  state.SetItemsProcessed(state.iterations() * size.width * size.height);
  state.counters["pcx_bytes"] = static_cast<double>(pcx.size());
}

std::string SizeName(int index) {
  return std::to_string(Sizes[index].width) + "x" + std::to_string(Sizes[index].height);
}

// Keeps each benchmark's time per iteration of every repetition; the ratios are of the medians
// over all repetitions, as every ratio in the project's figures is.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, std::vector<double>> nanoseconds;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
        nanoseconds[run.benchmark_name()].push_back(run.real_accumulated_time * 1e9 /
                                                    static_cast<double>(run.iterations));
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Median(const std::string& name) const {
    const auto found = nanoseconds.find(name);
    if (found == nanoseconds.end()) return 0;
    std::vector<double> times = found->second;
    std::sort(times.begin(), times.end());
    const std::size_t n = times.size();
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }
};

}  // namespace

int main(int argc, char** argv) {
  for (int i = 0; i < 2; ++i) {
    const std::string size = SizeName(i);
    benchmark::RegisterBenchmark(("Draw/" + size).c_str(), Draw)->Arg(i);
    benchmark::RegisterBenchmark(("Memcpy/" + size).c_str(), Memcpy)->Arg(i);
    benchmark::RegisterBenchmark(("PcxLoad/" + size).c_str(), PcxLoad)->Arg(i);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (int i = 0; i < 2; ++i) {
    const std::string size = SizeName(i);
    auto time = [&](const std::string& name) {
      return reporter.Median(name + "/" + size + "/" + std::to_string(i));
    };
    const double draw = time("Draw"), copy = time("Memcpy"), pcx = time("PcxLoad");
    if (draw > 0 && copy > 0) {
      std::printf("%s: draw %.0f ns, memcpy %.0f ns: draw takes %.2fx the copy (goal <= 3)\n",
                  size.c_str(), draw, copy, draw / copy);
    }
    if (draw > 0 && pcx > 0) {
      std::printf("%s: PCX load %.0f ns: draw is %.0fx faster (goal >= 100)\n", size.c_str(), pcx,
                  pcx / draw);
    }
  }
  benchmark::Shutdown();
}
