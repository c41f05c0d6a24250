#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image/bit_image_encoder.h"
#include "platform/host.h"
#include "viewer/viewer.h"

void FuzzCheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}

namespace {

std::filesystem::path scratchDir;

void RemoveScratchDir() {
  std::error_code ignored;
  std::filesystem::current_path("/", ignored);
  std::filesystem::remove_all(scratchDir, ignored);
}

}  // namespace

void EnterFuzzScratchDir() {
  if (!scratchDir.empty()) return;
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvenox-fuzz-XXXXXX").string();
  if (!mkdtemp(pattern.data())) FuzzCheckFailed("mkdtemp", __FILE__, __LINE__);
  scratchDir = pattern;
  std::filesystem::current_path(scratchDir);
  std::atexit(RemoveScratchDir);
}

void WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(scratchDir / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  FUZZ_CHECK(out.good());
}

void RemoveScratchFile(const std::string& name) {
  std::error_code ignored;
  std::filesystem::remove(scratchDir / name, ignored);
}

ProgramRun RunViewerOn(HeadlessDisplay& display, std::vector<std::string> arguments) {
  return RunCapturingConsole(display, std::move(arguments), ViewerMain);
}

ProgramRun RunEntryOn(HeadlessDisplay& display, void (*entry)()) {
  return RunCapturingConsole(display, {}, entry);
}

std::uint32_t PictureRowBytes(std::uint32_t width) {
  return (width + 7) / 8 * 4;
}

bool IsShowablePicture(std::span<const std::uint8_t> file) {
  if (file.size() < 4) return false;
  const std::uint32_t lastColumn = file[0] | file[1] << 8;
  const std::uint32_t lastRow = file[2] | file[3] << 8;
  const std::uint64_t length = std::uint64_t{PictureRowBytes(lastColumn + 1)} * (lastRow + 1) + 6;
  return length <= 65521 && file.size() == length && lastRow <= 479 && lastColumn <= 639;
}

int PicturePixel(std::span<const std::uint8_t> picture, std::uint32_t x, std::uint32_t y) {
  if (picture.size() < 4) return -1;
  const std::uint32_t width = (picture[0] | picture[1] << 8) + 1u;
  const std::uint32_t planeBytes = (width + 7) / 8;
  int index = 0;
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint64_t offset = 4 + std::uint64_t{y} * 4 * planeBytes + k * planeBytes + x / 8;
    if (offset >= picture.size()) return -1;
    if (picture[offset] >> (7 - x % 8) & 1) index += 8 >> k;
  }
  return index;
}

void CheckDrawnFrame(const ShownFrame& frame, std::span<const std::uint8_t> picture, int textFromX,
                     int textFromY) {
  FUZZ_CHECK(picture.size() >= 4);
  const int width = (picture[0] | picture[1] << 8) + 1;
  const int height = (picture[2] | picture[3] << 8) + 1;
  const int rowBytes = static_cast<int>(PictureRowBytes(static_cast<std::uint32_t>(width)));
  const int heldRows = static_cast<int>((picture.size() - 4) / static_cast<std::size_t>(rowBytes));
  const int drawnRows = std::min({height, frame.height, heldRows});
  FUZZ_CHECK(width <= frame.width);
  FUZZ_CHECK(frame.indices.size() == static_cast<std::size_t>(frame.width) * frame.height);
  static const std::vector<std::uint8_t> blank(4096, 0);
  FUZZ_CHECK(static_cast<std::size_t>(frame.width) <= blank.size());
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* row = frame.indices.data() + static_cast<std::size_t>(y) * frame.width;
    int x = 0;
    if (y < drawnRows) {
      for (; x < width; ++x) {
        FUZZ_CHECK(row[x] == PicturePixel(picture, static_cast<std::uint32_t>(x),
                                          static_cast<std::uint32_t>(y)));
      }
    }
    // Outside the picture the screen stays cleared, but for the text cells.
    const int blankTo = y < textFromY ? frame.width : std::max(x, textFromX);
    if (blankTo > x) {
      FUZZ_CHECK(std::memcmp(row + x, blank.data(), static_cast<std::size_t>(blankTo - x)) == 0);
    }
  }
}

std::vector<std::uint8_t> EncodePicture(int width, int height, int (*pixel)(int x, int y)) {
  return EncodeBitImage(width, height, pixel);
}

std::uint32_t Shown6BitColour(int red, int green, int blue) {
  auto expand = [](int v) { return static_cast<std::uint32_t>((v & 63) << 2 | (v & 63) >> 4); };
  return expand(red) << 16 | expand(green) << 8 | expand(blue);
}

std::uint32_t EgaColour(int value) {
  auto component = [value](int high, int low) {
    return ((value >> high) & 1) * 42 + ((value >> low) & 1) * 21;
  };
  return Shown6BitColour(component(2, 5), component(1, 4), component(0, 3));
}

namespace {

// The colours a picture must be shown in after its palette file.
std::array<std::uint32_t, 16> ExpectedColours(std::optional<std::span<const std::uint8_t>> palette,
                                              bool ega) {
  std::array<std::uint32_t, 16> colours{};
  std::array<int, 16> values{};
  std::copy(DefaultPaletteValues.begin(), DefaultPaletteValues.end(), values.begin());
  if (palette && ega && palette->size() == 17) {
    const int count = std::min<int>((*palette)[0], 16);
    for (int i = 0; i < count; ++i) {
      const auto entry = static_cast<std::int8_t>((*palette)[1 + i]);
      if (entry >= 0) values[i] = entry & 63;
    }
  }
  for (std::size_t i = 0; i < 16; ++i) colours[i] = EgaColour(values[i]);
  if (palette && !ega && palette->size() == 48) {
    for (std::size_t i = 0; i < 16; ++i) {
      colours[i] = Shown6BitColour((*palette)[3 * i], (*palette)[3 * i + 1], (*palette)[3 * i + 2]);
    }
  }
  return colours;
}

}  // namespace

void CheckShowImage(std::span<const std::uint8_t> picture,
                    std::optional<std::span<const std::uint8_t>> palette, bool ega) {
  EnterFuzzScratchDir();
  WriteScratchFile("X.IMG", picture);
  if (palette) {
    WriteScratchFile("X.PAL", *palette);
  } else {
    RemoveScratchFile("X.PAL");
  }
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  std::vector<std::string> arguments{"X.IMG"};
  if (ega) arguments.push_back("/e");
  const ProgramRun run = RunViewerOn(display, arguments);

  FUZZ_CHECK(run.status == 0);
  FUZZ_CHECK(run.console == "No more files.\n\n");
  FUZZ_CHECK(!display.screenOpen && display.screensOpened == 1 && display.screensClosed == 1);
  if (!IsShowablePicture(picture)) {
    FUZZ_CHECK(display.waits.empty());
    return;
  }
  FUZZ_CHECK(display.waits.size() == 1);
  const ShownFrame& frame = display.waits.front();
  FUZZ_CHECK(frame.width == 640 && frame.height == (ega ? 350 : 480));
  const int cellHeight = ega ? 14 : 16;
  CheckDrawnFrame(frame, picture, 54 * 8, 19 * cellHeight);
  FUZZ_CHECK(frame.colours == ExpectedColours(palette, ega));
}
