// What the command line sets: the switch, the palette name and the picture directory. Each run
// finds no match, so it ends right after the command line has been read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

struct CommandLineCase {
  std::vector<std::string> arguments;
  bool forceEga;
  std::string paletteName;
  std::string imageDir;
};

std::string Joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += "[" + word + "]";
  return text;
}

TEST(CommandLine, SwitchPaletteNameAndImageDir) {
  const std::string longDirectory =
      "pictures/kept in a directory/whose path is far longer than/sixty-seven characters/";
  ASSERT_GT(longDirectory.size(), 67u);
  const std::vector<CommandLineCase> cases = {
      {{"*.IMG"}, false, "", ""},
      {{"*.IMG", "/e"}, true, "", ""},
      {{"*.IMG", "/E", "GREY"}, true, "", ""},
      {{"*.IMG", "GREY", "/e"}, true, "GREY.PAL", ""},
      {{"*.IMG", "/x"}, false, "", ""},
      {{"*.IMG", "/x", "/E"}, true, "", ""},
      {{"*.IMG", "/EGA"}, true, "", ""},
      {{"*.IMG", "/"}, false, "", ""},
      {{"*.IMG", "E"}, false, "E.PAL", ""},
      {{"*.IMG", "GREY", "/x"}, false, "GREY.PAL", ""},
      {{"*.IMG", "GREY", "COLOUR"}, false, "GREY.PAL", ""},
      {{"*.IMG", "GREY", "COLOUR", "/e"}, false, "GREY.PAL", ""},  // a fourth is never read
      {{"*.IMG", "PALS\\GREY.PAL"}, false, "GREY.PA", ""},         // cut to 12 characters
      {{"*.IMG", "VERYLONGNAME.PAL"}, false, "VERYLONG.PAL", ""},
      {{"*.IMG", "GREY."}, false, "GREY.", ""},
      {{"*.IMG", "grey.p"}, false, "grey.p", ""},
      {{"*.IMG", "C:GREY"}, false, "GREY.PAL", ""},
      {{"*.IMG", "a/b\\GREY.X"}, false, "GREY.X", ""},
      {{"*.IMG", "  ", "/e"}, true, "", ""},  // a word of blanks is no argument
      {{"PICS\\*.IMG"}, false, "", "PICS\\"},
      {{"pics/sub/*.*", "GREY"}, false, "GREY.PAL", "pics/sub/"},
      {{"C:*.IMG"}, false, "", "C:"},
      {{"C:\\PICS\\A.IMG", "/e"}, true, "", "C:\\PICS\\"},
      {{longDirectory + "*.IMG"}, false, "", longDirectory},  // never cut
  };
  ScratchDir dir;
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(Joined(c.arguments));
    HeadlessDisplay display;
    RunResult run = RunViewer(display, c.arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "No matching files.\n");
    EXPECT_EQ(ForceEGA, c.forceEga);
    EXPECT_EQ(PaletteName, c.paletteName);
    EXPECT_EQ(ImageDir, c.imageDir);
  }
}

}  // namespace
