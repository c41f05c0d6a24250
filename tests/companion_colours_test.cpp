// The converter's and the thumbnailer's colours against the viewer's screen, on the same
// directory: every sample with its palette file, and long names that pair by their aliases.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "companions/common/png_reader.h"
#include "companions/common/screen_rows.h"
#include "companions/convert/picture_to_png.h"
#include "companions/thumbnailer/thumbnail.h"
#include "tests/support/oracles.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// A file that cannot be opened gives an empty vector, not an error.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The first frame on which the viewer waits for a key. The check is an EXPECT because ASSERT
// cannot be used in a function that returns a value; the blank frame then keeps front() from being
// called on an empty list.
ShownFrame ViewerFrame(const std::string& picture, bool ega) {
  HeadlessDisplay display;
  std::vector<std::string> args{picture};
  if (ega) args.push_back("/e");
  RunViewer(display, std::move(args));
  EXPECT_FALSE(display.waits.empty()) << picture;
  return display.waits.empty() ? ShownFrame{} : display.waits.front();
}

// The converter's PNG colours and the thumbnailer's pixels equal the viewer's screen for
// `picture`; the thumbnail in the mode its palette file is for (`ega`), at full size.
void ExpectViewersColours(const std::string& picture, bool thumbnailEga) {
  for (const bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "EGA" : "VGA");
    const ShownFrame frame = ViewerFrame(picture, ega);
    PictureToPngOptions options;
    options.ega = ega;
    auto png = PngReader::FromBytes(PngFromPicture(picture, options).png, "out.png");
    std::vector<std::uint32_t> written;
    // The reader's palette entries carry alpha in the top byte, which the viewer's colours lack,
    // so it is masked off here and checked by itself below for entry 0.
    for (const std::uint32_t colour : png->header().palette) written.push_back(colour & 0xFFFFFF);
    EXPECT_EQ(written, std::vector<std::uint32_t>(frame.colours.begin(), frame.colours.end()));
    EXPECT_EQ(png->header().palette[0] >> 24, 255u);
    // MakeThumbnail is given no mode, so its pixels can be held against only one of the two
    // frames.
    if (ega != thumbnailEga) continue;
    const Bytes thumbnail = MakeThumbnail(picture, MaxThumbnailSize);
    auto reader = PngReader::FromBytes(thumbnail, "thumbnail.png");
    std::size_t mismatches = 0;
    // The reader hands over runs of pixels that may lie apart: pixel i of a run is at x0 + i *
    // step, so x0 = 4 with step 8 puts the third at column 20. Mismatches are counted and reported
    // once, not pixel by pixel.
    reader->ReadRgb(
        [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
            const std::uint8_t* rgb) {
          // In EGA mode thumbnail row y is held against frame row EgaRowShownAt(y), not against
          // row y itself.
          const std::uint32_t row = ega ? EgaRowShownAt(y) : y;
          for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint32_t x = x0 + i * step;
            const std::uint32_t shown =
                frame.colours[At(frame, static_cast<int>(x), static_cast<int>(row))];
            // Packed as the frame's colours are, red highest: 0x12, 0x34, 0x56 become 0x123456.
            const std::uint32_t made =
                std::uint32_t{rgb[3 * i]} << 16 | rgb[3 * i + 1] << 8 | rgb[3 * i + 2];
            mismatches += made != shown;
          }
        },
        0);
    EXPECT_EQ(mismatches, 0u) << "thumbnail pixels unlike the screen";
  }
}

TEST(CompanionColours, EverySampleAsTheViewerShowsIt) {
  ScratchDir dir;
  // Pictures and palettes are copied together, since a picture's palette is looked for in its own
  // directory.
  for (const auto& entry : std::filesystem::directory_iterator(TARVENOX_SAMPLES_DIR)) {
    dir.Write(entry.path().filename().string(), ReadBytes(entry.path()));
  }
  for (const char* picture :
       {"CARD.IMG", "ICON.IMG", "MANDEL.IMG", "RINGS.IMG", "SUNSET.IMG", "TOWER.IMG"}) {
    SCOPED_TRACE(picture);
    // Only RINGS.IMG has its thumbnail compared in EGA mode. The conversion to std::string makes
    // this compare text, not pointers.
    ExpectViewersColours(picture, std::string(picture) == "RINGS.IMG");
  }
}

// The names start alike and differ only in their last character, so a pairing by the first letters
// alone could give longpicture1.img the grey palette, or give the first holiday photo the palette
// of the second.
TEST(CompanionColours, LongNamesPairByTheirAliases) {
  const std::filesystem::path samples = TARVENOX_SAMPLES_DIR;
  const Bytes grey = ReadBytes(samples / "GREY.PAL");
  const Bytes mandel = ReadBytes(samples / "MANDEL.PAL");
  ScratchDir dir;
  dir.Write("longpicture1.img", ReadBytes(samples / "MANDEL.IMG"));
  dir.Write("longpicture0.pal", grey);
  dir.Write("longpicture1.pal", mandel);
  dir.Write("holiday photo 1.img", ReadBytes(samples / "CARD.IMG"));
  dir.Write("holiday photo 2.img", ReadBytes(samples / "SUNSET.IMG"));
  dir.Write("holiday photo 2.pal", ReadBytes(samples / "SUNSET.PAL"));
  struct Case {
    const char* picture;
    std::optional<Bytes> palette;  // the own palette it must get
  };
  // The empty braces make an optional without a value, meaning no palette at all, not a palette of
  // zero bytes.
  for (const Case& c : {Case{"longpicture1.img", mandel}, Case{"holiday photo 1.img", {}},
                        Case{"holiday photo 2.img", ReadBytes(samples / "SUNSET.PAL")}}) {
    SCOPED_TRACE(c.picture);
    const auto expected = c.palette ? oracle::ColoursAfterPalette(*c.palette, false)
                                    : oracle::ColoursAfterPalette(std::nullopt, false);
    // The viewer is first held to colours worked out apart from it; otherwise all three programs
    // could pick the same wrong palette and still agree.
    EXPECT_EQ(ViewerFrame(c.picture, false).colours, expected);
    ExpectViewersColours(c.picture, false);
  }
}

}  // namespace
