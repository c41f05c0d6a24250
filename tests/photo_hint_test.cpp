// A photo given to the viewer: passed over as every file that is no picture, and named for what
// it is, with the command that makes a picture of it, in one line a run on standard error and
// in the check's reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

std::vector<std::uint8_t> Bytes(std::initializer_list<std::uint8_t> start, std::size_t length) {
  std::vector<std::uint8_t> bytes(start);
  bytes.resize(length, 0x5A);
  return bytes;
}

// The first bytes of a file of each format the converter reads, and a tail.
const std::vector<std::uint8_t> Jpeg =
    Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F'}, 900);
const std::vector<std::uint8_t> Png = Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 700);
const std::vector<std::uint8_t> Webp =
    Bytes({'R', 'I', 'F', 'F', 100, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', ' '}, 108);
const std::vector<std::uint8_t> Gif = Bytes({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, 40);
const std::vector<std::uint8_t> Bmp =
    Bytes({'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0}, 70);
const std::vector<std::uint8_t> Tiff = Bytes({'I', 'I', 42, 0, 8, 0, 0, 0}, 200);

std::string Hint(const std::string& path, const std::string& format, const std::string& command) {
  return "tarvenox: " + path + " is a " + format +
         " image, not a picture, and is passed over: " + command + " makes a picture of it\n";
}

TEST(PhotoHint, EachFormatIsNamedWithTheCommandThatConvertsIt) {
  struct Case {
    const char* name;
    const std::vector<std::uint8_t>& bytes;
    const char* format;
    const char* picture;  // the DOS name the viewer knows the file by, as a picture's
  };
  const Case cases[] = {{"rocket.jpg", Jpeg, "JPEG", "ROCKET.IMG"},
                        {"astronaut.png", Png, "PNG", "ASTRON~1.IMG"},
                        {"moon.webp", Webp, "WebP", "MOON~1.IMG"},
                        {"stars.gif", Gif, "GIF", "STARS.IMG"},
                        {"probe.bmp", Bmp, "BMP", "PROBE.IMG"},
                        {"orbit.tif", Tiff, "TIFF", "ORBIT.IMG"},
                        // by its bytes, whatever its name
                        {"MOON.IMG", Jpeg, "JPEG", "MOON.IMG"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.Write(c.name, c.bytes);
    HeadlessDisplay display;
    std::string hints;
    const RunResult run = RunTarvenox(display, {c.name}, hints);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "No more files.\n\n");
    EXPECT_TRUE(display.waits.empty());
    EXPECT_EQ(hints, Hint(c.name, c.format,
                          std::string("tarvenox-convert ") + c.name + " " + c.picture + " --fit"));
  }
}

// A folder of photos says it once; a picture among them is shown, a file that is no picture
// and no photo either is passed over without a word, as DOS passed it over.
TEST(PhotoHint, OnceARunWhateverTheNumberOfPhotos) {
  ScratchDir dir;
  dir.Write("Photos/beach.jpg", Jpeg);
  dir.Write("Photos/dunes.jpg", Jpeg);
  dir.Write("Photos/harbour.png", Png);
  dir.Write("Photos/BROKEN.IMG", Bytes({7, 0, 7, 0}, 30));
  dir.Write("Photos/SHIP.IMG", MakeFilledImage(8, 8, 3));
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"Photos"},
        {"Photos/beach.jpg", "Photos/dunes.jpg", "Photos/harbour.png", "Photos/SHIP.IMG"}}) {
    SCOPED_TRACE(arguments.front());
    HeadlessDisplay display;
    display.Keys({keys::Enter});
    std::string hints;
    const RunResult run = RunTarvenox(display, arguments, hints);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "No more files.\n\n");
    EXPECT_EQ(display.waits.size(), 1u);
    EXPECT_EQ(hints, Hint("Photos/beach.jpg", "JPEG",
                          "tarvenox-convert Photos/beach.jpg BEACH.IMG --fit"));
  }
  ScratchDir quiet;
  quiet.Write("BROKEN.IMG", Bytes({7, 0, 7, 0}, 30));
  HeadlessDisplay display;
  std::string hints;
  RunTarvenox(display, {"BROKEN.IMG"}, hints);
  EXPECT_EQ(hints, "");
}

// A long name is converted under the alias the viewer shows it by, the shell word quoted.
TEST(PhotoHint, ALongNameGoesToItsAlias) {
  ScratchDir dir;
  dir.Write("my photo.jpg", Jpeg);
  HeadlessDisplay display;
  std::string hints;
  RunTarvenox(display, {"my photo.jpg"}, hints);
  EXPECT_EQ(hints,
            Hint("my photo.jpg", "JPEG", "tarvenox-convert 'my photo.jpg' MYPHOT~1.IMG --fit"));
}

// A DOS name may hold what the shell acts on: the picture's name is a shell word too, so the
// command runs as it is written.
TEST(PhotoHint, TheCommandIsOneTheShellRuns) {
  const std::pair<const char*, const char*> cases[] = {
      {"A&B.JPG", "tarvenox-convert 'A&B.JPG' 'A&B.IMG' --fit"},
      {"it's(1).jpg", "tarvenox-convert 'it'\\''s(1).jpg' 'IT'\\''S(1).IMG' --fit"},
      {"$HOME.JPG", "tarvenox-convert '$HOME.JPG' '$HOME.IMG' --fit"},
  };
  for (const auto& [name, command] : cases) {
    SCOPED_TRACE(name);
    ScratchDir dir;
    dir.Write(name, Jpeg);
    HeadlessDisplay display;
    std::string hints;
    RunTarvenox(display, {name}, hints);
    EXPECT_EQ(hints, Hint(name, "JPEG", command));
  }
}

TEST(PhotoHint, TheCheckGivesItAsTheReason) {
  ScratchDir dir;
  dir.Write("rocket.jpg", Jpeg);
  dir.Write("SHORT.IMG", Bytes({7, 0, 7, 0}, 30));
  HeadlessDisplay display;
  std::string hints;
  const RunResult run = RunTarvenox(display, {"--check", "*.*"}, hints);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.console,
      "ROCKET.JPG                 900 bytes  passed over: a JPEG image: tarvenox-convert "
      "rocket.jpg ROCKET.IMG --fit makes a picture of it\n"
      "SHORT.IMG     8x8           30 bytes  passed over: 30 bytes, the header asks for 38\n");
  EXPECT_EQ(hints, "");
}

}  // namespace
