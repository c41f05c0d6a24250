#include "platform/host/terminal/terminal_sixel.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

namespace {

// A run of one sixel character: "!count" before it once the run is long enough to gain.
void AppendRun(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    out += std::to_string(count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

struct Use {
  std::uint32_t colour;
  std::size_t count;
  std::size_t first;
};

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

std::string SixelImage(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                       int registers) {
  registers = std::clamp(registers, 1, 1024);
  // The colours the pixels use, in the order first met, and how often; the pixels as runs of
  // one colour each. A small cache before the map: a page has few colours, met again and again.
  std::unordered_map<std::uint32_t, std::uint32_t> found;
  std::vector<Use> uses;
  struct Cached {
    std::uint32_t colour = ~0u;
    std::uint32_t use = 0;
  };
  std::array<Cached, 256> cache{};
  struct Run {
    std::uint32_t use;
    int length;
  };
  std::vector<Run> runs;
  // Where each row's runs start, and the end of the last.
  std::vector<std::size_t> rowRuns(static_cast<std::size_t>(height) + 1);
  for (int y = 0; y < height; ++y) {
    rowRuns[static_cast<std::size_t>(y)] = runs.size();
    const std::uint32_t* row = pixels + static_cast<std::size_t>(y) * pitch;
    for (int x = 0; x < width;) {
      const std::uint32_t colour = row[x] & 0xFFFFFFu;
      int end = x + 1;
      while (end < width && (row[end] & 0xFFFFFFu) == colour) ++end;
      Cached& cached = cache[(colour * 2654435761u) >> 24];
      if (cached.colour != colour) {
        const auto [at, added] = found.try_emplace(colour, static_cast<std::uint32_t>(uses.size()));
        if (added) uses.push_back(Use{colour, 0, uses.size()});
        cached = Cached{colour, at->second};
      }
      uses[cached.use].count += static_cast<std::size_t>(end - x);
      runs.push_back(Run{cached.use, end - x});
      x = end;
    }
  }
  rowRuns.back() = runs.size();
  // Too many: the most used keep a register of their own (in the order first met).
  std::vector<Use> kept = uses;
  if (kept.size() > static_cast<std::size_t>(registers)) {
    std::stable_sort(kept.begin(), kept.end(),
                     [](const Use& a, const Use& b) { return a.count > b.count; });
    kept.resize(static_cast<std::size_t>(registers));
    std::sort(kept.begin(), kept.end(),
              [](const Use& a, const Use& b) { return a.first < b.first; });
  }
  std::vector<std::uint32_t> colours;
  for (const Use& use : kept) colours.push_back(use.colour);
  // Each colour's register: its own, or the nearest.
  constexpr std::uint16_t NoRegister = 0xFFFF;
  std::vector<std::uint16_t> registerOf(uses.size(), NoRegister);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    registerOf[kept[i].first] = static_cast<std::uint16_t>(i);
  }
  for (std::size_t u = 0; u < uses.size(); ++u) {
    if (registerOf[u] != NoRegister) continue;
    std::size_t nearest = 0;
    for (std::size_t i = 1; i < colours.size(); ++i) {
      if (Distance(uses[u].colour, colours[i]) < Distance(uses[u].colour, colours[nearest])) {
        nearest = i;
      }
    }
    registerOf[u] = static_cast<std::uint16_t>(nearest);
  }
  // P2 = 1: a pixel no colour sets is left as it was; the raster gives the size at 1:1.
  std::string out = "\x1bP0;1;0q\"1;1;" + std::to_string(width) + ";" + std::to_string(height);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    // Sixel colours are in percent: the nearest, which the terminal turns back into 8 bits.
    auto percent = [&](int shift) {
      return std::to_string((((colours[i] >> shift) & 0xFF) * 100 + 127) / 255);
    };
    out += "#" + std::to_string(i) + ";2;" + percent(16) + ";" + percent(8) + ";" + percent(0);
  }
  // Each band of 6 rows in one pass: the sixel of each register it uses, a line a register.
  constexpr int NoSlot = -1;
  std::vector<int> slotOf(colours.size(), NoSlot);
  std::vector<std::uint16_t> bandRegisters;
  std::vector<char> lines;
  for (int top = 0; top < height; top += 6) {
    // The next band (none after the last: the cursor stays on the picture).
    if (top > 0) out += '-';
    const int rows = std::min(6, height - top);
    for (const std::uint16_t r : bandRegisters) slotOf[r] = NoSlot;
    bandRegisters.clear();
    for (int dy = 0; dy < rows; ++dy) {
      const auto y = static_cast<std::size_t>(top + dy);
      const char bit = static_cast<char>(1 << dy);
      int x = 0;
      for (std::size_t k = rowRuns[y]; k < rowRuns[y + 1]; ++k) {
        const std::uint16_t r = registerOf[runs[k].use];
        int& slot = slotOf[r];
        if (slot == NoSlot) {
          slot = static_cast<int>(bandRegisters.size());
          bandRegisters.push_back(r);
          lines.resize(bandRegisters.size() * static_cast<std::size_t>(width));
          std::fill(lines.end() - width, lines.end(), 0);
        }
        char* line = lines.data() + static_cast<std::size_t>(slot) * width;
        for (const int end = x + runs[k].length; x < end; ++x) line[x] |= bit;
      }
    }
    // A line holds the six bits of each column; its sixel is '?' + bits.
    bool first = true;
    std::vector<std::uint16_t> order = bandRegisters;
    std::sort(order.begin(), order.end());
    for (const std::uint16_t r : order) {
      const char* line = lines.data() + static_cast<std::size_t>(slotOf[r]) * width;
      // Trailing pixels of other colours need not be sent.
      int end = width;
      while (end > 0 && line[end - 1] == 0) --end;
      if (!first) out += '$';
      first = false;
      out += '#' + std::to_string(r);
      for (int x = 0; x < end;) {
        int run = x + 1;
        while (run < end && line[run] == line[x]) ++run;
        AppendRun(out, static_cast<char>('?' + line[x]), run - x);
        x = run;
      }
    }
  }
  out += "\x1b\\";
  return out;
}
