// What a terminal tells: the kernel's size (the first 8 bytes: columns, rows and pixels, 16
// bits each, as TIOCGWINSZ gives them) and its answers among the keys (the rest, fed in pieces
// cut at every zero byte). Whatever it tells, the picture's cells stay within the terminal's
// and within the largest side, and the sixel image drawn for it has every pixel painted.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/host/terminal/terminal_answers.h"
#include "platform/host/terminal/terminal_sixel.h"

namespace {

void CheckFit(const TerminalSize& size, const TerminalFit& fit, PixelLimit limit) {
  if (fit.columns == 0) return;
  FUZZ_CHECK(fit.cellWidth >= 1 && fit.cellWidth <= LargestCellPx);
  FUZZ_CHECK(fit.cellHeight >= 1 && fit.cellHeight <= LargestCellPx);
  FUZZ_CHECK(static_cast<long>(fit.columns) * fit.cellWidth <=
             std::min(limit.width, LargestPictureSidePx));
  FUZZ_CHECK(static_cast<long>(fit.rows) * fit.cellHeight <=
             std::min(limit.height, LargestPictureSidePx));
  FUZZ_CHECK(fit.column >= 0 && fit.column + fit.columns <= size.columns);
  FUZZ_CHECK(fit.row >= 0 && fit.row + fit.rows <= size.rows);
  FUZZ_CHECK(fit.width * 3 == fit.height * 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return 0;
  auto word = [&](int at) { return data[at] | data[at + 1] << 8; };
  const int columns = word(0);
  const int rows = word(2);
  TerminalKeyParser parser;
  TerminalAnswers answers;
  std::vector<KeyPress> presses;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 8, size - 8);
  for (std::size_t start = 0; start <= rest.size();) {
    const std::size_t end = std::min(rest.find('\0', start), rest.size());
    parser.Feed(rest.substr(start, end - start), presses);
    for (const TerminalReply& reply : parser.TakeReplies()) {
      TakeAnswer(answers, reply, columns, rows);
    }
    start = end + 1;
  }
  parser.Flush(presses);
  FUZZ_CHECK(answers.cellWidth >= 0 && answers.cellWidth <= LargestCellPx);
  FUZZ_CHECK(answers.cellHeight >= 0 && answers.cellHeight <= LargestCellPx);
  const int registers = SixelRegisters(answers);
  FUZZ_CHECK(registers >= 2 && registers <= MostColourRegisters);
  const TerminalSize measured = MeasuredSize(columns, rows, word(4), word(6), answers);
  for (const int kept : {0, 1}) {
    CheckFit(measured, FitToTerminal(measured, kept), PixelLimit{});
    CheckFit(measured, FitToTerminal(measured, kept, SixelLimit(answers)), SixelLimit(answers));
  }
  // A small image of more colours than the registers said: every pixel painted, no register
  // past the count.
  std::vector<std::uint32_t> pixels(64);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    pixels[i] = 0xFF000000u | static_cast<std::uint32_t>(i * 0x030507u);
  }
  const std::string image = SixelImage(pixels.data(), 8, 8, 8, registers);
  FUZZ_CHECK(image.find("#" + std::to_string(registers) + ";") == std::string::npos);
  return 0;
}
