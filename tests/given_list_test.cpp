// Command lines that are lists of files and folders (a shell's expansion, a file manager's
// files) beside the DOS form they must not change, and the previous picture: which reading a
// command line gets, the list walked in the order given with each picture's own palette, a
// folder as its *.*, and BackSpace/PgUp going back over the pictures shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

constexpr const char* NoMoreFiles = "No more files.\n\n";

// A VGA palette with colour `index` set to (r, g, b) and the rest black.
std::vector<std::uint8_t> VgaPalette(int index, int red, int green, int blue) {
  std::vector<std::uint8_t> palette(48, 0);
  palette[3 * index] = static_cast<std::uint8_t>(red);
  palette[3 * index + 1] = static_cast<std::uint8_t>(green);
  palette[3 * index + 2] = static_cast<std::uint8_t>(blue);
  return palette;
}

// What one wait showed: the name the panel and title give, the index at (0, 0) and the colour
// it shows in.
struct Stop {
  std::string name;
  int index;
  std::uint32_t colour;
  bool operator==(const Stop&) const = default;
};

std::vector<Stop> Stops(const HeadlessDisplay& display) {
  std::vector<Stop> stops;
  for (const ShownFrame& frame : display.waits) {
    const std::string title = frame.title.substr(frame.title.find(" - ") + 3);
    stops.push_back({title, At(frame, 0, 0), frame.colours[At(frame, 0, 0)]});
  }
  return stops;
}

std::ostream& operator<<(std::ostream& out, const Stop& stop) {
  return out << stop.name << ":" << stop.index << ":" << std::hex << stop.colour << std::dec;
}

// A.IMG, B.IMG and pics/C.IMG, pics/D.IMG, each filled with its own index; A and C have own
// palettes that make their index red and green, GREY.PAL makes every index 1-4 grey.
void WritePictures(const ScratchDir& dir) {
  dir.Write("A.IMG", MakeFilledImage(8, 8, 1));
  dir.Write("A.PAL", VgaPalette(1, 63, 0, 0));
  dir.Write("B.IMG", MakeFilledImage(16, 8, 2));
  dir.Write("pics/C.IMG", MakeFilledImage(8, 8, 3));
  dir.Write("pics/C.PAL", VgaPalette(3, 0, 63, 0));
  dir.Write("pics/d.img", MakeFilledImage(8, 16, 4));
  dir.Write("notes.txt", {'h', 'i'});
}

std::vector<std::uint8_t> GreyPaletteBytes() {
  std::vector<std::uint8_t> palette(48, 0);
  for (int i = 1; i <= 4; ++i) palette[3 * i] = palette[3 * i + 1] = palette[3 * i + 2] = 32;
  return palette;
}

constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t Green = 0x00FF00;
constexpr std::uint32_t Grey = 0x828282;
// The standard colours of indices 2 and 4 (the EGA's and the VGA's agree).
constexpr std::uint32_t Standard2 = 0x00AA00;
constexpr std::uint32_t Standard4 = 0xAA0000;

constexpr std::uint32_t StandardBlue = 0x0000AA;  // index 1 where no palette applies

// The files beside WritePictures': GREY a picture, GREY.PAL in the current folder, and in pics/.
enum Extra { None = 0, GreyPicture = 1, GreyPalette = 2, GreyPaletteInPics = 4 };

struct ReadingCase {
  const char* name;
  std::vector<std::string> arguments;
  int extra;
  bool list;
  bool ega;
  std::vector<Stop> stops;  // with Enter at each
};

// /e shows on the EGA screen, where a VGA palette is of the wrong form: standard colours.
const ReadingCase ReadingCases[] = {
    // The DOS form, as it always was.
    {"PaletteNameWhosePaletteExists",
     {"A.IMG", "GREY"},
     GreyPalette,
     false,
     false,
     {{"A.IMG", 1, Grey}}},
    {"PaletteNameOverAPictureOfThatName",
     {"A.IMG", "GREY"},
     GreyPicture | GreyPalette,
     false,
     false,
     {{"A.IMG", 1, Grey}}},
    {"PatternAndSwitch",
     {"*.IMG", "/e"},
     None,
     false,
     true,
     {{"A.IMG", 1, StandardBlue}, {"B.IMG", 2, Standard2}}},
    {"SlashAloneIsIgnored", {"A.IMG", "/"}, None, false, false, {{"A.IMG", 1, Red}}},
    {"AFileThatIsNoPictureIsAPaletteName",
     {"A.IMG", "notes.txt"},
     None,
     false,
     false,
     {{"A.IMG", 1, StandardBlue}}},
    {"FourthWordNamingNothing",
     {"*.IMG", "GREY", "/x", "nothing"},
     GreyPalette,
     false,
     false,
     {{"A.IMG", 1, Grey}, {"B.IMG", 2, Grey}}},
    {"FourthWordIsNeverTheSwitch",
     {"*.IMG", "GREY", "x", "/e"},
     GreyPalette,
     false,
     false,
     {{"A.IMG", 1, Grey}, {"B.IMG", 2, Grey}}},
    // Lists.
    {"PictureWhereThePaletteGoes",
     {"A.IMG", "GREY"},
     GreyPicture,
     true,
     false,
     {{"A.IMG", 1, Red}, {"GREY", 1, StandardBlue}}},
    {"ThreeNames",
     {"B.IMG", "pics/C.IMG", "A.IMG"},
     None,
     true,
     false,
     {{"B.IMG", 2, Standard2}, {"C.IMG", 3, Green}, {"A.IMG", 1, Red}}},
    {"SwitchAmongTheNames",
     {"A.IMG", "/e", "B.IMG"},
     None,
     true,
     true,
     {{"A.IMG", 1, StandardBlue}, {"B.IMG", 2, Standard2}}},
    {"PictureAfterAPaletteNameAndSwitch",
     {"A.IMG", "GREY", "/e", "pics/d.img"},
     GreyPalette,
     true,
     true,
     {{"A.IMG", 1, StandardBlue}, {"D.IMG", 4, Standard4}}},
    {"NamedPaletteInEachPicturesFolder",
     {"A.IMG", "B.IMG", "pics/C.IMG", "GREY"},
     GreyPaletteInPics,
     true,
     false,
     {{"A.IMG", 1, StandardBlue}, {"B.IMG", 2, Standard2}, {"C.IMG", 3, Grey}}},
    {"OptionWordInAListNamesNoPalette",
     {"B.IMG", "pics/C.IMG", "--grey"},
     None,
     true,
     false,
     {{"B.IMG", 2, Standard2}, {"C.IMG", 3, Green}}},
    {"FolderAsThePattern",
     {"pics"},
     None,
     true,
     false,
     {{"C.IMG", 3, Green}, {"D.IMG", 4, Standard4}}},
    {"FolderWithAPaletteName",
     {"pics/", "GREY"},
     GreyPaletteInPics,
     true,
     false,
     {{"C.IMG", 3, Grey}, {"D.IMG", 4, Grey}}},
    {"FolderAndFilesInOrder",
     {"B.IMG", "pics", "A.IMG"},
     None,
     true,
     false,
     {{"B.IMG", 2, Standard2}, {"C.IMG", 3, Green}, {"D.IMG", 4, Standard4}, {"A.IMG", 1, Red}}},
};

class Reading : public testing::TestWithParam<ReadingCase> {};

TEST_P(Reading, ListOrDosForm) {
  const ReadingCase& c = GetParam();
  ScratchDir dir;
  WritePictures(dir);
  if (c.extra & GreyPicture) dir.Write("GREY", MakeFilledImage(8, 8, 1));
  if (c.extra & GreyPalette) dir.Write("GREY.PAL", GreyPaletteBytes());
  if (c.extra & GreyPaletteInPics) dir.Write("pics/GREY.PAL", GreyPaletteBytes());
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  const RunResult run = RunViewer(display, c.arguments);
  EXPECT_EQ(ListGiven, c.list);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, NoMoreFiles);
  EXPECT_EQ(Stops(display), c.stops);
  for (const ShownFrame& frame : display.waits) EXPECT_EQ(frame.height, c.ega ? 350 : 480);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, Reading, testing::ValuesIn(ReadingCases),
                         [](const testing::TestParamInfo<ReadingCase>& param) {
                           return param.param.name;
                         });

// Back over the pictures shown, as they were shown, and on again from there; a key that goes
// back does nothing at the first picture, and files passed over are no stops.
TEST(PreviousPicture, BackAndOnAgain) {
  ScratchDir dir;
  WritePictures(dir);
  dir.Write("AB.IMG", Header(7, 7, 10));  // passed over between A and B
  const KeyPress capitalI{.place = KeyPlace::I,
                          .shift = true,
                          .letter = 'i',
                          .character = 'I'};  // PgUp's scan code, as a character
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"*.IMG"}, {"A.IMG", "AB.IMG", "B.IMG", "pics"}}) {
    SCOPED_TRACE(arguments.front());
    HeadlessDisplay display;
    display.Keys({keys::BackSpace, keys::PgUp, capitalI, keys::Enter, keys::PgUp, keys::Enter,
                  keys::PgDn, keys::BackSpace, keys::BackSpace, keys::BackSpace, keys::Enter,
                  keys::Enter, keys::Enter, keys::Enter});
    const RunResult run = RunViewer(display, arguments);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, NoMoreFiles);
    const Stop a{"A.IMG", 1, Red};
    const Stop b{"B.IMG", 2, Standard2};
    const Stop c{"C.IMG", 3, Green};
    const Stop d{"D.IMG", 4, Standard4};
    // *.IMG ends after B; the list goes on into the folder.
    const std::vector<Stop> walk =
        arguments.size() == 1 ? std::vector<Stop>{a, a, a, a, b, a, b}
                              : std::vector<Stop>{a, a, a, a, b, a, b, c, b, a, a, b, c, d};
    EXPECT_EQ(Stops(display), walk);
    // Shown again whole, panel and colours as the first time.
    ASSERT_GE(display.waits.size(), 7u);
    for (auto [again, first] : {std::pair{5, 0}, std::pair{6, 4}}) {
      EXPECT_EQ(display.waits[again].indices, display.waits[first].indices);
      EXPECT_EQ(display.waits[again].colours, display.waits[first].colours);
    }
  }
}

// The keys a Linux viewer has walk as the DOS keys and the back keys do: Left does nothing at
// the first picture, Space and Right go on, Left goes back, q quits.
TEST(PreviousPicture, TheLinuxKeysWalkLikeTheirDosPeers) {
  ScratchDir dir;
  WritePictures(dir);
  HeadlessDisplay display;
  display.Keys({keys::Left, keys::Space, keys::Left, keys::Right, keys::LetterQ});
  const RunResult run = RunViewer(display, {"*.IMG"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "");
  const Stop a{"A.IMG", 1, Red};
  const Stop b{"B.IMG", 2, Standard2};
  EXPECT_EQ(Stops(display), (std::vector<Stop>{a, a, b, a, b}));
  EXPECT_FALSE(display.screenOpen);
}

}  // namespace
