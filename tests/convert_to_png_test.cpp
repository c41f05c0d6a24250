// Picture to PNG: the colours and the palette file the viewer would use, the shape of the EGA
// screen, the whole screen, and the samples through both directions and back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "companions/common/failure.h"
#include "companions/common/palette_files.h"
#include "companions/common/png_reader.h"
#include "companions/common/screen_rows.h"
#include "companions/common/shown_picture.h"
#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"
#include "platform/host/frame_presentation.h"
#include "tests/support/oracles.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Without a palette argument the field stays empty, which leaves the search for the picture's own
// palette to the converter; a name given here must be that of a readable file.
PictureToPngOptions ToPng(bool ega, bool aspect = false, bool screen = false,
                          std::optional<std::string> palette = std::nullopt) {
  PictureToPngOptions options;
  options.palette = std::move(palette);
  options.ega = ega;
  options.aspect = aspect;
  options.screen = screen;
  return options;
}

// A file that cannot be opened reads as empty, with no error of its own.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A PNG decoded for comparison: one index per pixel, row after row with no padding, so pixel (x,
// y) is at y * width + x.
struct ReadBack {
  std::uint32_t width = 0, height = 0;
  Bytes indices;
  std::vector<std::uint32_t> palette;
};

ReadBack ReadIndexedPng(const Bytes& png) {
  auto reader = PngReader::FromBytes(png, "out.png");
  ReadBack back{reader->header().width, reader->header().height, {}, {}};
  for (const std::uint32_t colour : reader->header().palette) {
    // Each palette entry is laid over background 0 to give a plain colour that compares directly
    // with those of a shown frame.
    back.palette.push_back(OverBackground(colour, 0));
  }
  // The callback below writes by position, so the buffer needs its full size first; the cast makes
  // the product a size_t before it can overflow 32 bits.
  back.indices.resize(std::size_t{back.width} * back.height);
  // The reader may deliver a row in parts: `count` pixels from column x0 on, `step` apart. In an
  // interlaced pass with x0 = 4 and step = 8 they land in columns 4, 12, 20 and so on.
  reader->ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* from) {
    for (std::uint32_t i = 0; i < count; ++i)
      back.indices[y * back.width + x0 + i * step] = from[i];
  });
  return back;
}

// What the viewer shows for `args` in the scratch directory: the first frame.
ShownFrame ViewerFrame(std::vector<std::string> args) {
  HeadlessDisplay display;
  RunViewer(display, std::move(args));
  // A fatal ASSERT cannot be used in a function that returns a value, so the test goes on after a
  // failure here and the next line must not call front() on an empty list.
  EXPECT_FALSE(display.waits.empty());
  return display.waits.empty() ? ShownFrame{} : display.waits.front();
}

// Neighbours differ by 1 across and by 3 down, so a shift by a column or a row shows. Pixel (18,
// 4) is (18 + 12) % 16 = 14.
int PictureIndex(int x, int y) {
  return (x + 3 * y) % 16;
}

// The width of 19 is no multiple of 8: each plane's row takes three bytes and leaves the last five
// bits unused, which must not turn up as pixels.
Bytes Picture() {
  return MakeImage(19, 5, PictureIndex);
}

Bytes PictureIndices() {
  Bytes indices;
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 19; ++x) indices.push_back(static_cast<std::uint8_t>(PictureIndex(x, y)));
  }
  return indices;
}

TEST(ConvertToPng, ColoursAreTheViewersForEveryPaletteFile) {
  Bytes vga;
  // Three bytes for each of 16 colours. Odd positions get 64 added, which takes values past the
  // six bits of a DAC component: byte 1 is 69. The cast wraps the last one, 235 + 64 = 299, to 43.
  for (int i = 0; i < 48; ++i) vga.push_back(static_cast<std::uint8_t>(i * 5 + 64 * (i % 2)));
  // A leading byte and 16 colour bytes. Every third colour has its top bit set (i = 3 gives 0x83),
  // the others count down from 63 (i = 1 gives 62). The leading byte is 12 here and 255 in the
  // copy below, and both are expected to apply, so it need not equal 16.
  Bytes ega{12};
  for (int i = 0; i < 16; ++i) ega.push_back(static_cast<std::uint8_t>(i % 3 ? 63 - i : 0x80 | i));
  Bytes egaCount255 = ega;
  egaCount255[0] = 255;
  struct Case {
    const char* name;
    // No value means that no file is written; an empty vector means a file of length 0. The first
    // is no fault and gives no note, the second is a palette of the wrong form.
    std::optional<Bytes> palette;
    PaletteEffect vga, ega;
  };
  for (const Case& c : {
           Case{"none", std::nullopt, PaletteEffect::None, PaletteEffect::None},
           Case{"VGA form", vga, PaletteEffect::Applied, PaletteEffect::WrongForm},
           Case{"EGA form", ega, PaletteEffect::WrongForm, PaletteEffect::Applied},
           Case{"EGA form, count 255", egaCount255, PaletteEffect::WrongForm,
                PaletteEffect::Applied},
           Case{"empty", Bytes{}, PaletteEffect::WrongForm, PaletteEffect::WrongForm},
           Case{"one too long", Bytes(49, 7), PaletteEffect::WrongForm, PaletteEffect::WrongForm},
       }) {
    for (const bool egaMode : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (egaMode ? ", EGA mode" : ", VGA mode"));
      ScratchDir dir;
      dir.Write("PIC.IMG", Picture());
      if (c.palette) dir.Write("PIC.PAL", *c.palette);
      std::vector<std::string> args{"PIC.IMG"};
      if (egaMode) args.push_back("/e");
      const ShownFrame frame = ViewerFrame(args);

      const MadePng made = PngFromPicture("PIC.IMG", ToPng(egaMode));
      const ReadBack back = ReadIndexedPng(made.png);
      EXPECT_EQ(back.palette,
                std::vector<std::uint32_t>(frame.colours.begin(), frame.colours.end()));
      const PaletteEffect effect = egaMode ? c.ega : c.vga;
      EXPECT_EQ(ColoursShown(egaMode ? Screen::Ega : Screen::Vga, c.palette).effect, effect);
      // A palette of the wrong form does not stop the conversion; it costs exactly one note, and
      // the colours must still equal the viewer's.
      EXPECT_EQ(made.notes.size(), effect == PaletteEffect::WrongForm ? 1u : 0u);
      EXPECT_EQ(back.width, 19u);
      EXPECT_EQ(back.indices, PictureIndices());
    }
  }
}

TEST(ConvertToPng, FindsThePaletteAsTheViewerDoes) {
  // Palette names beside a picture, and which one the viewer takes: the exact name first,
  // then the first in byte order that matches without regard to case.
  struct Case {
    const char* picture;
    std::vector<const char*> palettes;
  };
  for (const Case& c : {
           Case{"PIC.IMG", {"pic.pal"}},
           Case{"pic.img", {"PIC.PAL", "pic.PAL"}},
           Case{"Pic.Img", {"pIC.pAL", "PIC.PAL", "pic.pal"}},
           Case{"PIC", {"PIC.PAL"}},
           Case{"PIC.IMG", {"PIC.PA", "PICS.PAL"}},
       }) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    dir.Write(c.picture, Picture());
    for (std::size_t i = 0; i < c.palettes.size(); ++i) {
      // Each palette is a grey of its own (10, 30, 50), so equal colours mean that the viewer and
      // the converter took the same file.
      dir.Write(c.palettes[i], Bytes(48, static_cast<std::uint8_t>(10 + 20 * i)));
    }
    const ShownFrame frame = ViewerFrame({c.picture});
    const ReadBack back = ReadIndexedPng(PngFromPicture(c.picture, {}).png);
    EXPECT_EQ(back.palette, std::vector<std::uint32_t>(frame.colours.begin(), frame.colours.end()));
  }
}

TEST(ConvertToPng, NamedPaletteMustBeReadable) {
  ScratchDir dir;
  dir.Write("PIC.IMG", Picture());
  // A missing palette is an error only when it was named; the picture's own may be absent.
  EXPECT_THROW(PngFromPicture("PIC.IMG", ToPng(false, false, false, "NONE.PAL")), Failure);
  // Another directory and another base name, so that only the given path can lead to this file.
  dir.Write("OTHER/GREY.PAL", Bytes(48, 32));
  const ReadBack back =
      ReadIndexedPng(PngFromPicture("PIC.IMG", ToPng(false, false, false, "OTHER/GREY.PAL")).png);
  EXPECT_EQ(back.palette, std::vector<std::uint32_t>(16, oracle::DacColour(32, 32, 32)));
}

TEST(ConvertToPng, AspectRepeatsRowsAsTheWindowDoes) {
  // The window's scaling of a whole EGA screen to 480 rows, with each colour standing for its
  // own index, against the rows --aspect repeats; and a picture of fewer rows is the top of it.
  std::vector<std::uint8_t> frame(640 * 350);
  // Every pixel holds its row number modulo 16, so row 17 is all 1.
  for (std::size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<std::uint8_t>(i / 640 % 16);
  std::array<std::uint32_t, 16> identity{};
  for (std::uint32_t i = 0; i < 16; ++i) identity[i] = i;
  std::vector<std::uint32_t> window(640 * 480);
  ExpandFrameScaled(frame.data(), 640, 350, identity.data(),
                    reinterpret_cast<std::uint8_t*>(window.data()), 640 * 4, 640, 480);
  // One and two rows test the top, 349 and 350 the bottom edge, where the picture just fails to
  // fill the screen and then fills it.
  for (const std::uint32_t rows : {1u, 2u, 160u, 349u, 350u}) {
    SCOPED_TRACE(rows);
    const Bytes picture = MakeImage(64, static_cast<int>(rows), [](int, int y) { return y % 16; });
    ScratchDir dir;
    dir.Write("PIC.IMG", picture);
    const ReadBack back = ReadIndexedPng(PngFromPicture("PIC.IMG", ToPng(true, true)).png);
    // Counts the display rows that show one of the picture's rows, which relies on EgaRowShownAt
    // never going back. The limit of 480 ends the count for a full 350-row picture.
    std::uint32_t shown = 0;
    while (shown < 480 && EgaRowShownAt(shown) < rows) ++shown;
    // Fatal, because the loop below uses this height to index the window's 480 rows.
    ASSERT_EQ(back.height, shown);
    ASSERT_EQ(DisplayRowsOfEgaRows(rows), shown);
    for (std::uint32_t y = 0; y < back.height; ++y) {
      // The first pixel stands for its row, since rows are of one colour; the picture is 64 wide,
      // the window 640.
      ASSERT_EQ(back.indices[y * 64], window[y * 640]) << y;
    }
  }
  // Without --ega the pixels are square already.
  ScratchDir dir;
  dir.Write("PIC.IMG", Picture());
  EXPECT_EQ(ReadIndexedPng(PngFromPicture("PIC.IMG", ToPng(false, true)).png).height, 5u);
}

TEST(ConvertToPng, ScreenIsTheViewersWholeScreen) {
  for (const bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "EGA" : "VGA");
    ScratchDir dir;
    dir.Write("PIC.IMG", Picture());
    dir.Write("ELSEWHERE/ANY.PAL", Bytes(ega ? 17 : 48, 9));
    std::vector<std::string> args{"PIC.IMG"};
    if (ega) args.push_back("/e");
    dir.Write("PIC.PAL", Bytes(ega ? 17 : 48, 9));
    const ShownFrame frame = ViewerFrame(args);
    // With its own palette gone, the picture can get these colours only from the named file.
    std::filesystem::remove(dir.path() / "PIC.PAL");
    // The palette named instead of the picture's own shows as the own one would.
    const ReadBack back =
        ReadIndexedPng(PngFromPicture("PIC.IMG", ToPng(ega, false, true, "ELSEWHERE/ANY.PAL")).png);
    EXPECT_EQ(back.width, 640u);
    EXPECT_EQ(back.height, ega ? 350u : 480u);
    EXPECT_EQ(back.indices, Bytes(frame.indices.begin(), frame.indices.end()));
    EXPECT_EQ(back.palette, std::vector<std::uint32_t>(frame.colours.begin(), frame.colours.end()));
  }
  // A long name as the viewer shows it in place: under its alias (which the panel shows), with
  // the palette that shares the alias's base, not the one of the other long base.
  ScratchDir dir;
  dir.Write("longpicture1.img", Picture());
  // This name sorts first and takes the alias base LONGPI~1, leaving LONGPI~2 to both longpicture1
  // files. The greys 20 and 40 tell which palette was used.
  dir.Write("longpicture0.pal", Bytes(48, 20));
  dir.Write("longpicture1.pal", Bytes(48, 40));
  const ShownFrame frame = ViewerFrame({"longpicture1.img"});
  const MadePng made = PngFromPicture("longpicture1.img", ToPng(false, false, true));
  const ReadBack back = ReadIndexedPng(made.png);
  EXPECT_EQ(back.indices, Bytes(frame.indices.begin(), frame.indices.end()));
  EXPECT_EQ(back.palette, std::vector<std::uint32_t>(16, oracle::DacColour(40, 40, 40)));
  EXPECT_EQ(made.notes,
            std::vector<std::string>{"the viewer shows longpicture1.img as LONGPI~2.IMG"});
  dir.Write(".hidden.img", Picture());
  // A dot file has no DOS name, so there is no viewer screen to make of it.
  EXPECT_THROW(PngFromPicture(".hidden.img", ToPng(false, false, true)), Failure);
}

TEST(ConvertToPng, SamplesGoToPngAndBackByteForByte) {
  const std::filesystem::path samples = TARVENOX_SAMPLES_DIR;
  struct Case {
    const char* picture;
    const char* palette;
    bool ega;
  };
  for (const Case& c : {
           Case{"CARD.IMG", nullptr, false},
           Case{"ICON.IMG", nullptr, false},
           Case{"SUNSET.IMG", "SUNSET.PAL", false},
           Case{"TOWER.IMG", "TOWER.PAL", false},
           Case{"MANDEL.IMG", "MANDEL.PAL", false},
           Case{"RINGS.IMG", "RINGS.PAL", true},
       }) {
    SCOPED_TRACE(c.picture);
    ScratchDir dir;
    // An empty result means that the conversion had nothing to note.
    ASSERT_TRUE(
        ConvertPictureToPng((samples / c.picture).string(), "out.png", ToPng(c.ega)).empty());
    ToPictureOptions toPicture;
    toPicture.ega = c.ega;
    ASSERT_TRUE(ConvertImageToPicture("out.png", "BACK.IMG", toPicture).empty());
    EXPECT_EQ(ReadBytes("BACK.IMG"), ReadBytes(samples / c.picture));
    // BACK.PAL is compared only where the sample has a palette, but the count of three below
    // (out.png, BACK.IMG, BACK.PAL) holds for every case, so one is written for the others too.
    if (c.palette) {
      EXPECT_EQ(ReadBytes("BACK.PAL"), ReadBytes(samples / c.palette));
    }
    // Exactly the two files: no temporary file is left.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 3);
  }
}

TEST(ConvertToPng, OnlyPicturesTheViewerShows) {
  ScratchDir dir;
  Bytes longer = Picture();
  // A single byte beyond the picture's size is enough for it to be refused.
  longer.push_back(0);
  dir.Write("LONGER.IMG", longer);
  // One column more than the 640 of the screen.
  dir.Write("WIDE.IMG", MakeImage(641, 1, [](int, int) { return 1; }));
  for (const char* name : {"LONGER.IMG", "WIDE.IMG", "MISSING.IMG", "."}) {
    SCOPED_TRACE(name);
    try {
      PngFromPicture(name, {});
      ADD_FAILURE() << "converted";
    } catch (const Failure& failure) {
      // The message must open with the name as given, for example "WIDE.IMG: ", so that the user
      // can tell which file failed.
      EXPECT_TRUE(std::string(failure.what()).starts_with(std::string(name) + ": "));
    }
  }
}

}  // namespace
