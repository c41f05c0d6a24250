// Runs the viewer in-process on the headless display with a list of keys and writes what it
// would show: every frame it waited on as a binary PPM of the emulated screen with the title the
// screen had meanwhile (titles.txt, a line each), its console text and its exit status. The
// end-to-end tests compare the real window against these frames.
//
//   render_frames <out-dir> <keys> [viewer arguments...]
//
// <keys> is a comma-separated list of enter, pgdn, q (a capital), esc, altx, f10, minus, d, a,
// pgup, backspace, letterq, space, right, left (or "" for none); after the last key the display
// reports a break.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/host/headless/headless_display.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

bool ParseKeys(const std::string& list, HeadlessDisplay& display) {
  static const std::map<std::string, KeyPress> names{
      {"enter", keys::Enter}, {"pgdn", keys::PgDn},           {"q", keys::CapitalQ},
      {"esc", keys::Esc},     {"altx", keys::AltX},           {"f10", keys::F10},
      {"minus", keys::Minus}, {"d", keys::CapitalD},          {"a", keys::LetterA},
      {"pgup", keys::PgUp},   {"backspace", keys::BackSpace}, {"letterq", keys::LetterQ},
      {"space", keys::Space}, {"right", keys::Right},         {"left", keys::Left}};
  std::stringstream words(list);
  std::string word;
  while (std::getline(words, word, ',')) {
    if (word.empty()) continue;
    auto found = names.find(word);
    if (found == names.end()) {
      std::fprintf(stderr, "render_frames: unknown key %s\n", word.c_str());
      return false;
    }
    display.Keys({found->second});
  }
  return true;
}

void WritePpm(const std::filesystem::path& path, const ShownFrame& frame) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "P6\n" << frame.width << ' ' << frame.height << "\n255\n";
  for (std::uint8_t index : frame.indices) {
    const std::uint32_t colour = frame.colours[index & 15];
    const char rgb[3] = {static_cast<char>(colour >> 16 & 0xFF),
                         static_cast<char>(colour >> 8 & 0xFF), static_cast<char>(colour & 0xFF)};
    out.write(rgb, 3);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: render_frames <out-dir> <keys> [viewer arguments...]\n");
    return 2;
  }
  const std::filesystem::path outDir = argv[1];
  HeadlessDisplay display;
  if (!ParseKeys(argv[2], display)) return 2;

  const RunResult run = RunViewer(display, std::vector<std::string>(argv + 3, argv + argc));

  std::filesystem::create_directories(outDir);
  std::ofstream titles(outDir / "titles.txt", std::ios::binary);
  for (std::size_t i = 0; i < display.waits.size(); ++i) {
    WritePpm(outDir / ("frame-" + std::to_string(i) + ".ppm"), display.waits[i]);
    titles << display.waits[i].title << '\n';
  }
  std::ofstream(outDir / "console.txt", std::ios::binary) << run.console;
  std::ofstream(outDir / "status.txt") << run.status << '\n';
  return 0;
}
