// Long host names as DOS sees them on a VFAT disk: the short alias each gets, and whole runs
// that find, show and open files by their aliases.
#include "platform/names/short_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/adapter/text_cells.h"
#include "platform/names/names.h"
#include "tests/support/test_support.h"
#include "viewer/viewer.h"

namespace {

// One directory: each host name with the DOS name it is found by ("" for none).
struct AliasCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> names;
};

const std::vector<AliasCase>& AliasCases() {
  static const std::vector<AliasCase> cases = {
      {"DosNamesKeepThemselvesInUpperCase",
       {{"readme.txt", "README.TXT"}, {"README.TXT", "README.TXT"}, {"a", "A"}}},
      {"CutBaseAndLastExtension",
       {{"photograph.jpeg", "PHOTOG~1.JPE"},
        {"archive.tar.gz", "ARCHIV~1.GZ"},
        {"report.final.docx", "REPORT~1.DOC"},
        {"name.", "NAME~1"},
        {"a b.c", "AB~1.C"}}},
      // N counts up in the byte order of the long bases (the host name before its last dot),
      // one count for each cleaned base, whatever the extension and whatever order the names
      // come in: "photo album" sorts before "photo album 1".
      {"CollisionsCountUpInTheOrderOfTheLongBases",
       {{"photo album 2.jpeg", "PHOTOA~4.JPE"},
        {"photo album 1.jpeg", "PHOTOA~3.JPE"},
        {"Photo Album 3.JPEG", "PHOTOA~1.JPE"},
        {"photo album.txt", "PHOTOA~2.TXT"}}},
      // The names of one long base share its number, so a picture's palette is its own.
      {"NamesOfOneLongBaseShareATail",
       {{"holiday photo 1.img", "HOLIDA~1.IMG"},
        {"holiday photo 2.img", "HOLIDA~2.IMG"},
        {"holiday photo 2.pal", "HOLIDA~2.PAL"}}},
      {"AnExtensionlessNameSharesTheTailOfItsLongBase",
       {{"read me", "README~1"},
        {"read me.txt", "README~1.TXT"},
        {"read me too.txt", "README~2.TXT"}}},
      // Two names of one long base whose extensions clean alike cannot share a number: the
      // first of each extension takes the base's, a second the next one.
      {"ExtensionsThatCleanAlikeTakeTheNextTail",
       {{"my notes.htm", "MYNOTE~1.HTM"},
        {"my notes.html", "MYNOTE~2.HTM"},
        {"my notes.txt", "MYNOTE~1.TXT"},
        {"my notes 2.txt", "MYNOTE~3.TXT"}}},
      // Long bases that clean alike never share a number, in any extension; one in another
      // case is another long base.
      {"LongBasesThatCleanAlike",
       {{"holiday photo 1.img", "HOLIDA~2.IMG"},
        {"holiday-photo-1.pal", "HOLIDA~3.PAL"},
        {"holiday-photo-1.img", "HOLIDA~3.IMG"},
        {"Holiday Photo 1.pal", "HOLIDA~1.PAL"},
        {"Holiday Photo 1.img", "HOLIDA~1.IMG"}}},
      {"RealNamesAreNeverTaken",
       {{"photo album.jpeg", "PHOTOA~3.JPE"},
        {"PHOTOA~1.JPE", "PHOTOA~1.JPE"},
        {"photoa~2.jpe", "PHOTOA~2.JPE"}}},
      // A real name in the way of one name of a pair moves the whole pair on, and a real
      // name's base is never another picture's: HOLIDA~4.PAL is no palette of photo 3.
      {"ARealNameInTheWayOfAPair",
       {{"holiday photo 1.img", "HOLIDA~2.IMG"},
        {"holiday photo 1.pal", "HOLIDA~2.PAL"},
        {"HOLIDA~1.PAL", "HOLIDA~1.PAL"},
        {"holiday photo 2.img", "HOLIDA~3.IMG"},
        {"HOLIDA~4.PAL", "HOLIDA~4.PAL"},
        {"holiday photo 3.img", "HOLIDA~5.IMG"}}},
      {"TwoDigitTailsShortenTheBase",
       {{"longname01.txt", "LONGNA~1.TXT"},
        {"longname02.txt", "LONGNA~2.TXT"},
        {"longname03.txt", "LONGNA~3.TXT"},
        {"longname04.txt", "LONGNA~4.TXT"},
        {"longname05.txt", "LONGNA~5.TXT"},
        {"longname06.txt", "LONGNA~6.TXT"},
        {"longname07.txt", "LONGNA~7.TXT"},
        {"longname08.txt", "LONGNA~8.TXT"},
        {"longname09.txt", "LONGNA~9.TXT"},
        {"longname10.txt", "LONGN~10.TXT"},
        {"longname11.txt", "LONGN~11.TXT"},
        {"LONGN~12.TXT", "LONGN~12.TXT"},
        {"longname12.txt", "LONGN~13.TXT"}}},
      {"AllInvalidCharacters",
       {{"+,;=[]", "______~1"},
        {"[x].[y]", "_X_~1._Y_"},
        {"   ", ""},
        {" .img", ""},
        {"\t", "_~1"}}},
      {"DotFilesStayHidden", {{".profile", ""}, {"..", ""}, {".", ""}, {"...img", ""}}},
      // One `_` for each UTF-8 character, and one for each byte that begins none.
      {"BeyondAscii",
       {{"caf\xc3\xa9.img", "CAF_~1.IMG"},
        {"caf\xe9.img", "CAF_~2.IMG"},
        {"\xff\xfe.img", "__~1.IMG"},
        {"\xe2\x82\xac\xe2\x82.txt", "___~1.TXT"},
        {"\xf0\x9f\x98\x80x.png", "_X~1.PNG"}}},
      {"LongerThan255Bytes",
       {{std::string(300, 'a') + ".txt", "AAAAAA~2.TXT"},
        {std::string(254, 'a') + ".txt", "AAAAAA~1.TXT"}}},
  };
  return cases;
}

std::string LongBase(const std::string& hostName) {
  return hostName.substr(0, hostName.rfind('.'));
}

TEST(ShortNames, EveryHostNameGetsItsDosName) {
  for (const AliasCase& c : AliasCases()) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> hostNames;
    std::vector<std::string> expected;
    for (const auto& [host, dos] : c.names) {
      hostNames.push_back(host);
      expected.push_back(dos);
    }
    EXPECT_EQ(DosNamesOf(hostNames), expected);
    // The same names in another order get the same DOS names.
    std::vector<std::size_t> order(hostNames.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = order.size() - 1 - i;
    std::vector<std::string> reversed;
    for (std::size_t i : order) reversed.push_back(hostNames[i]);
    const std::vector<std::string> again = DosNamesOf(reversed);
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(again[i], expected[order[i]]);
    // Without the names of the long base that sorts last, the others keep their DOS names.
    std::string lastBase;
    for (const auto& [host, dos] : c.names) {
      if (!IsDosName(host) && !dos.empty()) lastBase = std::max(lastBase, LongBase(host));
    }
    std::vector<std::string> fewer;
    std::vector<std::string> fewerExpected;
    for (const auto& [host, dos] : c.names) {
      if (IsDosName(host) || LongBase(host) != lastBase) {
        fewer.push_back(host);
        fewerExpected.push_back(dos);
      }
    }
    EXPECT_EQ(DosNamesOf(fewer), fewerExpected);
  }
}

// From ~10 on, bases that differ only in their sixth character are cut alike, and still one
// alias base is one long base's alone: longnb 10.pal is no palette of longna 10.img.
TEST(ShortNames, BasesCutAlikeStillKeepTheirOwnTails) {
  std::vector<std::string> hostNames;
  for (int i = 1; i <= 10; ++i) {
    const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    hostNames.push_back("longna " + number + ".img");
    hostNames.push_back("longnb " + number + ".pal");
  }
  const std::vector<std::string> dosNames = DosNamesOf(hostNames);
  EXPECT_EQ(dosNames[0], "LONGNA~1.IMG");
  EXPECT_EQ(dosNames[1], "LONGNB~1.PAL");
  EXPECT_EQ(dosNames[18], "LONGN~10.IMG");
  EXPECT_EQ(dosNames[19], "LONGN~11.PAL");
}

// ---- Whole runs ----------------------------------------------------------------------------

// The text of the panel's name line (row 20 from column 55), read back cell by cell.
std::string PanelName(const ShownFrame& frame) {
  Adapter reference;
  reference.mode = frame.height == 350 ? VideoMode::Ega640x350 : VideoMode::Vga640x480;
  // A cell is 8 pixels wide, 14 high on the EGA screen and 16 on the VGA one.
  reference.frame.width = 8;
  reference.frame.height = frame.height == 350 ? 14 : 16;
  std::string text;
  for (int column = 55; column <= 80; ++column) {
    bool matched = false;
    for (int c = 33; c < 127 && !matched; ++c) {
      reference.frame.indices.assign(static_cast<std::size_t>(8) * reference.frame.height, 0);
      DrawTextCell(reference, 1, 1, static_cast<std::uint8_t>(c), 7);
      matched = true;
      for (int y = 0; y < reference.frame.height && matched; ++y) {
        for (int x = 0; x < 8 && matched; ++x) {
          matched = At(frame, (column - 1) * 8 + x, 19 * reference.frame.height + y) ==
                    reference.frame.indices[y * 8 + x];
        }
      }
      if (matched) text += static_cast<char>(c);
    }
    if (!matched) break;
  }
  return text;
}

// A long name is walked by its alias, in the alias's place, shown under it, and its palette is
// looked for by the alias too: "my picture.pal" is MYPICT~1.PAL.
TEST(ShortNamesRun, LongNamesAreWalkedShownAndOpenedByTheirAliases) {
  ScratchDir dir;
  dir.Write("my picture.img", MakeFilledImage(8, 8, 1));
  dir.Write("my picture.pal", std::vector<std::uint8_t>(48, 63));
  dir.Write("my_picture_01.img", MakeFilledImage(8, 8, 2));
  dir.Write("MY_PIC~1.IMG", MakeFilledImage(8, 8, 3));
  dir.Write("LAST.IMG", MakeFilledImage(8, 8, 4));
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter, keys::Enter, keys::Enter});
  const RunResult run = RunViewer(display, {"*.img"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, "No more files.\n\n");
  std::vector<std::pair<int, std::string>> shown;
  for (const ShownFrame& frame : display.waits)
    shown.emplace_back(At(frame, 0, 0), PanelName(frame));
  // MY_PIC~1.IMG is a real name, so the long my_picture_01.img is MY_PIC~2.IMG.
  const std::vector<std::pair<int, std::string>> expected = {
      {4, "LAST.IMG"}, {1, "MYPICT~1.IMG"}, {3, "MY_PIC~1.IMG"}, {2, "MY_PIC~2.IMG"}};
  EXPECT_EQ(shown, expected);
  ASSERT_EQ(display.waits.size(), 4u);
  EXPECT_EQ(display.waits[1].colours[1], 0xFFFFFFu);
  EXPECT_NE(display.waits[2].colours[1], 0xFFFFFFu);
}

// A picture with a long name is shown in its own palette and in no other: beside only
// "holiday photo 2.pal", picture 1 keeps the standard colours.
TEST(ShortNamesRun, APictureOfALongNameKeepsItsOwnPalette) {
  ScratchDir dir;
  dir.Write("holiday photo 1.img", MakeFilledImage(8, 8, 1));
  dir.Write("holiday photo 2.img", MakeFilledImage(8, 8, 1));
  dir.Write("holiday photo 2.pal", std::vector<std::uint8_t>(48, 63));
  HeadlessDisplay display;
  display.Keys({keys::Enter, keys::Enter});
  const RunResult run = RunViewer(display, {"*.img"});

  EXPECT_EQ(run.status, 0);
  ASSERT_EQ(display.waits.size(), 2u);
  EXPECT_EQ(PanelName(display.waits[0]), "HOLIDA~1.IMG");
  EXPECT_NE(display.waits[0].colours[1], 0xFFFFFFu);
  EXPECT_EQ(PanelName(display.waits[1]), "HOLIDA~2.IMG");
  EXPECT_EQ(display.waits[1].colours[1], 0xFFFFFFu);
}

// A first argument that names an existing host file by its long name, without a wildcard,
// shows that file alone under its alias, however the case is written.
TEST(ShortNamesRun, LongNameAsTheFirstArgumentShowsThatFile) {
  ScratchDir dir;
  dir.Write("pics/my_picture_01.img", MakeFilledImage(8, 8, 5));
  dir.Write("pics/my_picture_02.img", MakeFilledImage(8, 8, 6));
  dir.Write("pics/MY_PICTU.IMG", MakeFilledImage(8, 8, 7));
  for (const char* argument : {"pics/my_picture_02.img", "PICS\\MY_PICTURE_02.IMG"}) {
    SCOPED_TRACE(argument);
    HeadlessDisplay display;
    display.Keys({keys::Enter, keys::Enter});
    const RunResult run = RunViewer(display, {argument});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.console, "No more files.\n\n");
    ASSERT_EQ(display.waits.size(), 1u);
    EXPECT_EQ(At(display.waits[0], 0, 0), 6);
    EXPECT_EQ(PanelName(display.waits[0]), "MY_PIC~2.IMG");
  }
  // A long name that names no file is a DOS pattern as ever: its name is cut to eight.
  HeadlessDisplay display;
  display.Keys({keys::Enter});
  RunViewer(display, {"pics/my_picture_09.img"});
  ASSERT_EQ(display.waits.size(), 1u);
  EXPECT_EQ(PanelName(display.waits[0]), "MY_PICTU.IMG");
}

}  // namespace
