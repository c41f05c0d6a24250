// Images in every format the converter reads, each made by its format's own encoder: the
// pixels as the encoder was given them, indices kept, the EXIF and TIFF orientations (a PNG's
// eXIf too), ICC profiles converted (a PNG's iCCP too, an indexed one's palette), CMYK, alpha over
// the background, the first frame only, and files that are cut short, garbled or claim too much.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "companions/common/failure.h"
#include "companions/common/image_readers.h"
#include "companions/common/source_image.h"
#include "companions/convert/image_to_picture.h"
#include "image/format_sniff.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/png_fixtures.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pixels = std::vector<std::uint32_t>;

struct Decoded {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = false;
  Pixels rgb;  // 0x00RRGGBB
};

Decoded Decode(const Bytes& bytes, std::uint32_t background = 0) {
  auto source = SourceImageFromBytes(bytes, "in.img");
  Decoded decoded;
  decoded.width = source->header().width;
  decoded.height = source->header().height;
  decoded.indexed = source->header().indexed;
  decoded.rgb.assign(std::size_t{decoded.width} * decoded.height, 0xFF000000);
  source->ReadRgb(
      [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
          const std::uint8_t* rgb) {
        for (std::uint32_t i = 0; i < count; ++i) {
          std::uint32_t& pixel = decoded.rgb.at(std::size_t{y} * decoded.width + x0 + i * step);
          EXPECT_EQ(pixel, 0xFF000000u) << "pixel delivered twice";
          pixel =
              std::uint32_t{rgb[3 * i]} << 16 | std::uint32_t{rgb[3 * i + 1]} << 8 | rgb[3 * i + 2];
        }
      },
      background);
  return decoded;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(
        most, std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)));
  }
  return most;
}

void ExpectPixels(const Decoded& decoded, const Pixels& expected, int tolerance,
                  const std::string& what) {
  ASSERT_EQ(decoded.rgb.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_LE(Distance(decoded.rgb[i], expected[i] & 0xFFFFFF), tolerance)
        << what << ": pixel " << i << " is " << std::hex << decoded.rgb[i] << ", not "
        << expected[i];
  }
}

std::string FailureOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

// 20x12 in six strong colours in blocks, none alike under a turn or a mirror.
constexpr int Width = 20;
constexpr int Height = 12;
const std::vector<std::uint32_t> Six = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF, 0x000000, 0xFFFF00};

std::uint8_t BlockIndex(int x, int y) {
  return static_cast<std::uint8_t>((x / 8 + 3 * (y / 8) + (x == 0 && y == 0 ? 5 : 0)) % 6);
}

Pixels Blocks() {
  Pixels pixels;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) pixels.push_back(0xFF000000 | Six[BlockIndex(x, y)]);
  }
  return pixels;
}

std::vector<std::uint8_t> BlockIndices() {
  std::vector<std::uint8_t> indices;
  for (int y = 0; y < Height; ++y) {
    for (int x = 0; x < Width; ++x) indices.push_back(BlockIndex(x, y));
  }
  return indices;
}

Pixels SixPalette(std::size_t size) {
  Pixels palette = Six;
  palette.resize(size, 0x808080);
  return palette;
}

// The samples of 8-bit RGB PNG pixels.
std::vector<std::uint16_t> RgbSamples(const Pixels& pixels) {
  std::vector<std::uint16_t> samples;
  for (const std::uint32_t c : pixels) {
    samples.insert(samples.end(), {static_cast<std::uint16_t>(c >> 16 & 0xFF),
                                   static_cast<std::uint16_t>(c >> 8 & 0xFF),
                                   static_cast<std::uint16_t>(c & 0xFF)});
  }
  return samples;
}

std::vector<std::uint16_t> IndexSamples(const std::vector<std::uint8_t>& indices) {
  return std::vector<std::uint16_t>(indices.begin(), indices.end());
}

struct FormatCase {
  const char* name;
  std::function<Bytes()> make;
  int tolerance;  // JPEG is lossy
  bool indexed;
};

const std::vector<FormatCase>& Formats() {
  static const std::vector<FormatCase> formats = {
      {"png",
       [] { return MakeRgbPng(Width, Height, [](int x, int y) { return Six[BlockIndex(x, y)]; }); },
       0, false},
      // The six colours are the same in the linear profile (0 and 255 a channel, sRGB's
      // primaries): these read through the profile and the orientation, unchanged.
      {"png-profile-exif",
       [] {
         return MakePng(Width, Height, PngKind{.icc = LinearRgbProfile(), .exif = ExifTiff(1)},
                        RgbSamples(Blocks()));
       },
       1, false},
      {"png-indexed-profile",
       [] {
         const PngKind kind{.colourType = 3, .palette = SixPalette(8), .icc = LinearRgbProfile()};
         return MakePng(Width, Height, kind, IndexSamples(BlockIndices()));
       },
       1, true},
      {"jpeg", [] { return MakeJpeg(Width, Height, Blocks()); }, 24, false},
      {"jpeg-progressive", [] { return MakeJpeg(Width, Height, Blocks(), {.progressive = true}); },
       24, false},
      {"webp", [] { return MakeWebp(Width, Height, Blocks()); }, 0, false},
      {"gif", [] { return MakeGif(Width, Height, BlockIndices(), SixPalette(8)); }, 0, true},
      {"gif-interlaced",
       [] { return MakeGif(Width, Height, BlockIndices(), SixPalette(8), {.interlaced = true}); },
       0, true},
      {"bmp-24", [] { return MakeBmp(Width, Height, Blocks()); }, 0, false},
      {"bmp-24-top-down", [] { return MakeBmp(Width, Height, Blocks(), 24, true); }, 0, false},
      {"bmp-32-alpha", [] { return MakeBmp(Width, Height, Blocks(), 32); }, 0, false},
      {"bmp-4", [] { return MakeIndexedBmp(Width, Height, BlockIndices(), SixPalette(16), 4); }, 0,
       true},
      {"bmp-8", [] { return MakeIndexedBmp(Width, Height, BlockIndices(), SixPalette(256), 8); }, 0,
       true},
      {"tiff-strips", [] { return MakeTiff(Width, Height, Blocks()); }, 0, false},
      {"tiff-tiles", [] { return MakeTiff(Width, Height, Blocks(), {.tile = 16}); }, 0, false},
  };
  return formats;
}

TEST(ConvertFormats, EachFormatGivesThePixelsItsEncoderWasGiven) {
  for (const FormatCase& format : Formats()) {
    const Bytes bytes = format.make();
    EXPECT_TRUE(IsSourceImage(bytes)) << format.name;
    const Decoded decoded = Decode(bytes);
    EXPECT_EQ(decoded.width, Width) << format.name;
    EXPECT_EQ(decoded.height, Height) << format.name;
    EXPECT_EQ(decoded.indexed, format.indexed) << format.name;
    ExpectPixels(decoded, Blocks(), format.tolerance, format.name);
  }
}

// An indexed GIF or BMP of at most 16 colours becomes a picture of the same indices.
TEST(ConvertFormats, IndexedFilesKeepTheirIndices) {
  for (const FormatCase& format : Formats()) {
    if (!format.indexed) continue;
    const Bytes bytes = format.make();
    auto source = SourceImageFromBytes(bytes, "in.img");
    const MadePicture made = PictureFromSource(*source, {});
    EXPECT_TRUE(made.keptIndices) << format.name;
    EXPECT_EQ(made.size, (PictureSize{Width, Height})) << format.name;
  }
}

// The eight orientations on a 3x2 image of six colours: what the viewer of a camera shows,
// row by row, for each. Stored:  R G B / W K Y.
TEST(ConvertFormats, EveryOrientationIsTurnedUpright) {
  const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF, W = 0xFFFFFF, K = 0x000000,
                      Y = 0xFFFF00;
  const Pixels stored = {R, G, B, W, K, Y};
  struct Case {
    int orientation;
    std::uint32_t width;
    Pixels upright;
  };
  const Case cases[] = {
      {1, 3, {R, G, B, W, K, Y}}, {2, 3, {B, G, R, Y, K, W}}, {3, 3, {Y, K, W, B, G, R}},
      {4, 3, {W, K, Y, R, G, B}}, {5, 2, {R, W, G, K, B, Y}}, {6, 2, {W, R, K, G, Y, B}},
      {7, 2, {Y, B, K, G, W, R}}, {8, 2, {B, Y, G, K, R, W}},
  };
  struct Maker {
    const char* name;
    std::function<Bytes(int orientation)> make;
    int tolerance;
  };
  const Maker makers[] = {
      {"JPEG", [&](int o) { return MakeJpeg(3, 2, stored, {.orientation = o}); }, 60},
      {"TIFF", [&](int o) { return MakeTiff(3, 2, stored, {.orientation = o}); }, 0},
      {"PNG", [&](int o) { return MakePng(3, 2, {.exif = ExifTiff(o)}, RgbSamples(stored)); }, 0},
      {"interlaced PNG",
       [&](int o) {
         return MakePng(3, 2, {.interlaced = true, .exif = ExifTiff(o)}, RgbSamples(stored));
       },
       0},
  };
  for (const Case& c : cases) {
    for (const Maker& maker : makers) {
      const std::string what =
          std::string(maker.name) + " orientation " + std::to_string(c.orientation);
      const Decoded decoded = Decode(maker.make(c.orientation));
      EXPECT_EQ(decoded.width, c.width) << what;
      EXPECT_EQ(decoded.height, 6 / c.width) << what;
      ExpectPixels(decoded, c.upright, maker.tolerance, what);
    }
  }
}

// The passes of an interlaced PNG arrive as every second, fourth or eighth pixel of a row:
// turned, they land where the rows of the same file stored plainly do.
TEST(ConvertFormats, AnInterlacedPngIsTurnedAsAPlainOneIs) {
  for (int orientation = 2; orientation <= 8; ++orientation) {
    const Bytes plain =
        MakePng(Width, Height, {.exif = ExifTiff(orientation)}, RgbSamples(Blocks()));
    const Bytes interlaced = MakePng(
        Width, Height, {.interlaced = true, .exif = ExifTiff(orientation)}, RgbSamples(Blocks()));
    const Decoded expected = Decode(plain);
    ExpectPixels(Decode(interlaced), expected.rgb, 0,
                 "interlaced, orientation " + std::to_string(orientation));
  }
}

// A linear-light profile: a stored 128 is half the light, which sRGB encodes as 188.
TEST(ConvertFormats, IccProfilesAreConvertedToSrgb) {
  const Pixels grey(16, 0xFF808080);
  const Bytes profile = LinearRgbProfile();
  std::vector<std::uint16_t> opaqueGrey;
  for (int i = 0; i < 16; ++i) opaqueGrey.insert(opaqueGrey.end(), {128, 128, 128, 255});
  const Bytes files[] = {MakeJpeg(4, 4, grey, {.icc = profile}),
                         MakeTiff(4, 4, grey, {.icc = profile}),
                         MakePng(4, 4, {.icc = profile}, RgbSamples(grey)),
                         MakePng(4, 4, {.colourType = 6, .icc = profile}, opaqueGrey)};
  for (const Bytes& file : files)
    ExpectPixels(Decode(file), Pixels(16, 0xBCBCBC), 3, "linear profile");
  // Without a profile the same values are taken as sRGB.
  ExpectPixels(Decode(MakeJpeg(4, 4, grey)), grey, 2, "no profile");
  ExpectPixels(Decode(MakePng(4, 4, {}, RgbSamples(grey))), grey, 0, "PNG without a profile");
}

// An indexed PNG with a profile and an orientation: the palette's colours through the profile,
// and the same indices, turned. Stored: 0 1 0 / 1 1 0, turned a quarter clockwise.
TEST(ConvertFormats, AnIndexedPngWithAProfileKeepsItsIndices) {
  const PngKind kind{.colourType = 3,
                     .palette = {0x808080, 0xFF0000},
                     .icc = LinearRgbProfile(),
                     .exif = ExifTiff(6)};
  const Bytes png = MakePng(3, 2, kind, {0, 1, 0, 1, 1, 0});
  auto source = SourceImageFromBytes(png, "in.png");
  ASSERT_TRUE(source->header().indexed);
  EXPECT_EQ(source->header().width, 2u);
  EXPECT_EQ(source->header().height, 3u);
  ASSERT_EQ(source->header().palette.size(), 2u);
  EXPECT_LE(Distance(source->header().palette[0], 0xBCBCBC), 3);
  EXPECT_EQ(source->header().palette[0] >> 24, 0xFFu);
  EXPECT_LE(Distance(source->header().palette[1], 0xFF0000), 1);
  std::vector<int> indices(6, -1);
  source->ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* pixels) {
    for (std::uint32_t i = 0; i < count; ++i) indices.at(y * 2 + x0 + i * step) = pixels[i];
  });
  EXPECT_EQ(indices, (std::vector<int>{1, 0, 1, 1, 0, 0}));
  auto again = SourceImageFromBytes(png, "in.png");
  const MadePicture made = PictureFromSource(*again, {});
  EXPECT_TRUE(made.keptIndices);
  EXPECT_EQ(made.size, (PictureSize{2, 3}));
}

// CMYK as Adobe's programs store it in JPEG files (255 for no ink): no ink is white, full
// cyan takes the red away, full black is black.
TEST(ConvertFormats, CmykJpegIsMadeRgb) {
  const std::vector<std::uint8_t> inks = {255, 255, 255, 255, 0,   255, 255, 255,
                                          255, 255, 255, 0,   255, 0,   255, 255};
  const Bytes file = MakeJpeg(4, 1, {}, {.cmyk = true, .cmykSamples = inks});
  ExpectPixels(Decode(file), {0xFFFFFF, 0x00FFFF, 0x000000, 0xFF00FF}, 6, "CMYK");
}

// See-through pixels are laid over the background in every format that has them.
TEST(ConvertFormats, AlphaIsLaidOverTheBackground) {
  const Pixels seeThrough = {0x00FF0000, 0x80FF0000, 0xFFFF0000, 0x00000000};
  const std::uint32_t background = 0x0000FF;
  const Pixels over = {0x0000FF, 0x80007F, 0xFF0000, 0x0000FF};
  ExpectPixels(Decode(MakeWebp(4, 1, seeThrough), background), over, 1, "WebP");
  ExpectPixels(Decode(MakeBmp(4, 1, seeThrough, 32), background), over, 1, "BMP");
  ExpectPixels(Decode(MakeTiff(4, 1, seeThrough, {.alpha = true}), background), over, 1, "TIFF");
  const Bytes gif = MakeGif(4, 1, {0, 1, 0, 1}, {0xFF0000, 0x00FF00}, {.transparent = 1});
  ExpectPixels(Decode(gif, background), {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF}, 0, "GIF");
}

// A first frame smaller than the GIF's screen shows at its place in it, see-through around it
// (here over blue), with or without a see-through colour of its own and when interlaced.
TEST(ConvertFormats, AGifFrameLiesAtItsPlaceOnTheScreen) {
  const std::uint32_t R = 0xFF0000, G = 0x00FF00, B = 0x0000FF;
  for (const GifExtras& extras :
       {GifExtras{.screenWidth = 4, .screenHeight = 3, .left = 1, .top = 1},
        GifExtras{.transparent = 1, .screenWidth = 4, .screenHeight = 3, .left = 1, .top = 1},
        GifExtras{.interlaced = true, .screenWidth = 4, .screenHeight = 3, .left = 1, .top = 1}}) {
    const Bytes gif = MakeGif(2, 2, {0, 0, 0, 0}, {R, G}, extras);
    ExpectPixels(Decode(gif, B), {B, B, B, B, B, R, R, B, B, R, R, B}, 0, "placed frame");
  }
}

TEST(ConvertFormats, AnAnimatedGifGivesItsFirstFrame) {
  const Bytes gif = MakeGif(Width, Height, BlockIndices(), SixPalette(8), {.secondFrame = true});
  ExpectPixels(Decode(gif), Blocks(), 0, "first frame");
}

// A big JPEG to be fitted is decoded at a reduced size and comes out the size the same
// pixels give from a file decoded whole.
TEST(ConvertFormats, AFittedJpegIsDecodedSmallerAndFitsAsAWholeFileDoes) {
  const auto colour = [](int x, int y) {
    return static_cast<std::uint32_t>((x * 255 / 1599) << 16 | (y * 255 / 1199) << 8 | 0x40);
  };
  Pixels pixels;
  for (int y = 0; y < 1200; ++y) {
    for (int x = 0; x < 1600; ++x) pixels.push_back(colour(x, y));
  }
  ToPictureOptions fit;
  fit.fit = true;
  const Bytes jpegFile = MakeJpeg(1600, 1200, pixels, {.quality = 95});
  const Bytes bmpFile = MakeBmp(1600, 1200, pixels);
  auto jpeg = SourceImageFromBytes(jpegFile, "big.jpg");
  auto bmp = SourceImageFromBytes(bmpFile, "big.bmp");
  const MadePicture fromJpeg = PictureFromSource(*jpeg, fit);
  EXPECT_LT(jpeg->header().width, 1600u);
  EXPECT_GE(jpeg->header().width, fromJpeg.size.width);
  const MadePicture fromBmp = PictureFromSource(*bmp, fit);
  EXPECT_EQ(fromJpeg.size, fromBmp.size);
  EXPECT_EQ(fromJpeg.picture.size(), fromBmp.picture.size());
}

// A file cut short fails, naming the file and its format; bytes of no format are refused.
TEST(ConvertFormats, CutShortOrUnknownFilesFailNamingTheFile) {
  const std::pair<const char*, const char*> names[] = {{"png", "PNG"},    {"jpeg", "JPEG"},
                                                       {"webp", "WebP"},  {"gif", "GIF"},
                                                       {"bmp-24", "BMP"}, {"tiff-strips", "TIFF"}};
  for (const auto& [name, format] : names) {
    for (const FormatCase& c : Formats()) {
      if (std::string(c.name) != name) continue;
      Bytes bytes = c.make();
      bytes.resize(bytes.size() * 2 / 3);
      const std::string failure = FailureOf([&] { Decode(bytes); });
      EXPECT_EQ(failure.rfind("in.img: unreadable " + std::string(format) + ": ", 0), 0u)
          << name << ": " << failure;
    }
  }
  const std::string expected =
      "in.img: not an image in a format the converter reads (PNG, JPEG, WebP, GIF, BMP, TIFF)";
  const Bytes notImages[] = {{}, {'B', 'M', 'x', 'y'}, Bytes(64, 'A'), {0xFF, 0xD8}};
  for (const Bytes& bytes : notImages) {
    EXPECT_FALSE(IsSourceImage(bytes));
    EXPECT_EQ(FailureOf([&] { SourceImageFromBytes(bytes, "in.img"); }), expected);
  }
}

// The formats are one table of sniffs and one of readers: each sniffed format has its reader,
// each reader a sniff that sends files to it, and a format without a reader is refused, never
// read by another format's reader.
TEST(ConvertFormats, EverySniffedFormatHasItsOwnReaderAndNoOtherIsRead) {
  std::vector<std::string_view> sniffed, read;
  for (const FormatSniff& format : SniffedFormats()) sniffed.push_back(format.name);
  for (const ImageFormatReader& reader : ImageFormatReaders()) read.push_back(reader.format);
  EXPECT_EQ(read, sniffed);
  const Bytes tiff = MakeTiff(Width, Height, Blocks());
  const std::string expected =
      "in.img: not an image in a format the converter reads (PNG, JPEG, WebP, GIF, BMP, TIFF)";
  for (const char* unread : {"XCF", "", "tiff"}) {
    EXPECT_EQ(FailureOf([&] { OpenOtherFormat(unread, -1, 0, tiff, "in.img"); }), expected)
        << unread;
  }
}

// Garbled bytes after the header: a failure naming the file or a picture, never more.
TEST(ConvertFormats, GarbledFilesFailOrGiveAPicture) {
  ToPictureOptions fit;
  fit.fit = true;
  for (const FormatCase& format : Formats()) {
    Bytes bytes = format.make();
    for (std::size_t i = 40; i < bytes.size(); i += 7) bytes[i] ^= 0x5A;
    const std::string failure = FailureOf([&] {
      auto source = SourceImageFromBytes(bytes, "in.img");
      PictureFromSource(*source, fit);
    });
    if (!failure.empty()) {
      EXPECT_EQ(failure.rfind("in.img: ", 0), 0u) << format.name << ": " << failure;
    }
  }
}

// Headers that claim 10000x10000 with next to nothing behind them: refused on the size,
// before a pixel is decoded (decoding would fail with another message).
TEST(ConvertFormats, AHugeClaimedSizeIsRefusedUnread) {
  const auto patch = [](Bytes bytes, std::size_t at, int count, bool bigEndian) {
    for (int i = 0; i < count; ++i) {
      bytes[at + (bigEndian ? count - 1 - i : i)] = static_cast<std::uint8_t>(10000 >> (8 * i));
    }
    return bytes;
  };
  const Bytes jpeg = MakeJpeg(8, 8, Pixels(64, 0xFF336699));
  std::size_t sof = 2;
  while (!(jpeg[sof] == 0xFF && jpeg[sof + 1] == 0xC0)) ++sof;
  const Bytes bigJpeg = patch(patch(jpeg, sof + 5, 2, true), sof + 7, 2, true);
  const Bytes gif = MakeGif(8, 8, std::vector<std::uint8_t>(64, 1), {0, 0xFFFFFF});
  std::size_t descriptor = 13 + 6;
  while (gif[descriptor] != 0x2C) ++descriptor;
  const Bytes bigGif = patch(patch(gif, descriptor + 5, 2, false), descriptor + 7, 2, false);
  const Bytes bmp = MakeBmp(8, 8, Pixels(64, 0));
  const Bytes bigBmp = patch(patch(bmp, 18, 4, false), 22, 4, false);
  // VP8L: after "RIFF", the size, "WEBPVP8L", the chunk size and the signature byte, 14 bits
  // of width - 1 and 14 of height - 1.
  Bytes bigWebp = MakeWebp(8, 8, Pixels(64, 0xFF336699));
  const std::uint32_t sides = (10000 - 1) | (10000 - 1) << 14;
  for (int i = 0; i < 4; ++i) {
    bigWebp[21 + i] =
        static_cast<std::uint8_t>((bigWebp[21 + i] & (i == 3 ? 0xF0 : 0)) | sides >> (8 * i));
  }
  const Bytes bigPng = PngClaiming(10000, 10000);
  const std::pair<const char*, Bytes> claims[] = {
      {"JPEG", bigJpeg}, {"GIF", bigGif}, {"BMP", bigBmp}, {"WebP", bigWebp}, {"PNG", bigPng}};
  ToPictureOptions fit;
  fit.fit = true;
  for (const auto& claim : claims) {
    const char* format = claim.first;
    const Bytes& bytes = claim.second;
    const std::string failure = FailureOf([&] {
      auto source = SourceImageFromBytes(bytes, "in.img");
      EXPECT_EQ(source->header().width, 10000u) << format;
      PictureFromSource(*source, fit, SourceLimits{65535, std::uint64_t{1} << 24});
    });
    EXPECT_EQ(
        failure,
        "in.img: 10000x10000 is more than 16777216 pixels or wider or taller than 65535, too big "
        "to scale down")
        << format;
  }
}

}  // namespace
