// The screen's title names the picture on show, as the panel writes it, at every key wait.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::vector<std::string> TitlesAtWaits(const HeadlessDisplay& display) {
  std::vector<std::string> titles;
  for (const ShownFrame& frame : display.waits) titles.push_back(frame.title);
  return titles;
}

TEST(WindowTitle, NamesThePictureOnShowAsThePanelDoes) {
  const std::vector<std::uint8_t> picture = MakeFilledImage(16, 8, 3);
  const std::vector<std::uint8_t> vgaPalette(48, 0x21);
  struct Case {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> arguments;
    std::vector<std::string> titles;
  };
  const std::vector<Case> cases = {
      // The palette each picture opens, the palette file the walk passes over and the picture
      // too short to show never give the title.
      {"walk",
       {"A.IMG", "A.PAL", "B.IMG", "C.IMG"},
       {"*.*"},
       {"TARVENOX - A.IMG", "TARVENOX - C.IMG"}},
      {"named palette", {"A.IMG", "GREY.PAL"}, {"A.IMG", "grey"}, {"TARVENOX - A.IMG"}},
      // No directory, and the name in the form DOS lists it, whatever the host calls it.
      {"directory and case", {"pics/icon.img"}, {"pics/Icon.Img"}, {"TARVENOX - ICON.IMG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    for (const std::string& name : c.files) {
      if (name == "B.IMG") {
        dir.Write(name, {1, 2});
      } else if (name.ends_with(".PAL")) {
        dir.Write(name, vgaPalette);
      } else {
        dir.Write(name, picture);
      }
    }
    HeadlessDisplay display;
    for (std::size_t i = 0; i < c.titles.size(); ++i) display.Keys({keys::Enter});
    const RunResult run = RunViewer(display, c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(TitlesAtWaits(display), c.titles);
  }
}

}  // namespace
