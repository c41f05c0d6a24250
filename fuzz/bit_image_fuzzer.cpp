// Any bytes as a picture in memory: the size rule, the row decoder and drawing at the top-left
// corner must each do what the layout says, whatever the header claims. The input is
//   byte 0      bit 0: the EGA mode
//   then        the picture's bytes.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "image/bit_image.h"
#include "platform/graphics.h"
#include "platform/system.h"

namespace {

std::span<const std::uint8_t> picture;
bool egaMode = false;

void CheckSizeRule(std::uint32_t lastColumn, std::uint32_t lastRow) {
  const std::uint64_t length =
      std::uint64_t{oracle::PictureRowBytes(lastColumn + 1)} * (lastRow + 1) + 6;
  const std::uint16_t count =
      BitImageBytes(0, 0, static_cast<int>(lastColumn), static_cast<int>(lastRow));
  FUZZ_CHECK(count == (length > 65535 ? 0 : length));
}

// The decoder on its own, on the first rows the header names, held by the bytes or not.
void CheckDecoder(std::uint32_t width, std::uint32_t height) {
  const int rows = static_cast<int>(std::min<std::uint32_t>(height, 3));
  const std::size_t rowBytes = oracle::PictureRowBytes(width);
  const int held = static_cast<int>(std::min<std::size_t>((picture.size() - 4) / rowBytes, 3));
  std::vector<std::uint8_t> out(std::size_t{width} * static_cast<std::size_t>(rows), 0xEE);
  FUZZ_CHECK(DecodeBitImageRows(picture, rows, out.data(), width) == std::min(rows, held));
  for (int y = 0; y < rows; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t got = out[static_cast<std::size_t>(y) * width + x];
      FUZZ_CHECK(got == (y < held ? oracle::PicturePixel(picture, x, static_cast<std::uint32_t>(y))
                                  : 0xEE));
    }
  }
}

void DrawPicture() {
  std::int16_t driver = DriverVga;
  std::int16_t mode = egaMode ? ModeEgaHigh : ModeVgaHigh;
  InitGraph(driver, mode, "");
  if (picture.size() >= 4) {
    const std::uint32_t lastColumn = picture[0] | picture[1] << 8;
    const std::uint32_t lastRow = picture[2] | picture[3] << 8;
    CheckSizeRule(lastColumn, lastRow);
    CheckDecoder(lastColumn + 1, lastRow + 1);
  }
  DrawBitImage(0, 0, picture, CopyPut);
  ReadKeyByte();  // the frame is shown at the key wait
  LeaveGraphics();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  egaMode = data[0] & 1;
  picture = std::span<const std::uint8_t>(data + 1, size - 1);
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  const RunResult run = RunEntry(display, DrawPicture);
  FUZZ_CHECK(run.status == 0 && run.console.empty());
  FUZZ_CHECK(display.waits.size() == 1);
  const ShownFrame& frame = display.waits.front();
  FUZZ_CHECK(frame.height == (egaMode ? 350 : 480));
  const bool drawn = picture.size() >= 4 && (picture[0] | picture[1] << 8) < 640;
  if (drawn) {
    CheckDrawnFrame(frame, picture, frame.width, frame.height);
  } else {
    FUZZ_CHECK(std::all_of(frame.indices.begin(), frame.indices.end(),
                           [](std::uint8_t index) { return index == 0; }));
  }
  return 0;
}
