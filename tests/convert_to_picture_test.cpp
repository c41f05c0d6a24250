// PNG to picture: sizes refused and fitted, every kind of PNG, indices kept, colours ordered
// for the screen, and broken or lying PNG files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

#include <zlib.h>

#include "companions/common/failure.h"
#include "companions/common/png_reader.h"
#include "companions/common/shown_picture.h"
#include "companions/convert/image_to_picture.h"
#include "image/bit_image.h"
#include "tests/support/oracles.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

ToPictureOptions Options(bool ega, bool dither, bool fit) {
  ToPictureOptions options;
  options.ega = ega;
  options.dither = dither;
  options.fit = fit;
  return options;
}

MadePicture FromPng(const Bytes& png, ToPictureOptions options = {}) {
  auto reader = PngReader::FromBytes(png, "in.png");
  return PictureFromSource(*reader, options);
}

std::string FailureOf(const Bytes& png, ToPictureOptions options = {}) {
  try {
    FromPng(png, options);
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

Bytes Indices(const Bytes& picture) {
  const BitImageHeader header = *ReadBitImageHeader(picture);
  Bytes indices(std::size_t{header.Width()} * header.Height());
  DecodeBitImageRows(picture, static_cast<int>(header.Height()), indices.data(), header.Width());
  return indices;
}

// The colour index i shows with the VGA palette file `palette`, worked out by the oracle.
std::uint32_t VgaColour(const Bytes& palette, int i) {
  return oracle::DacColour(palette[3 * i], palette[3 * i + 1], palette[3 * i + 2]);
}

std::uint32_t Grey(int level) {
  return static_cast<std::uint32_t>(level * 0x010101);
}

// The sum of the channels, as a crude but sufficient lightness for these cases.
int Brightness(std::uint32_t rgb) {
  return static_cast<int>((rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF));
}

TEST(ConvertToPicture, RefusesTooBigWithTheNumbers) {
  struct Case {
    std::uint32_t width, height;
    const char* message;
  };
  for (const Case& c : {
           Case{800, 600, "in.png: 800x600 needs 240006 bytes, at most 65521: use --fit"},
           Case{640, 205, "in.png: 640x205 needs 65606 bytes, at most 65521: use --fit"},
           Case{700, 10, "in.png: 700x10 is wider than 640: use --fit"},
           Case{10, 500, "in.png: 10x500 is taller than 480: use --fit"},
           // A claim no file backs: refused on the header, before any pixel data is wanted.
           Case{100000, 100000,
                "in.png: 100000x100000 needs 5000000006 bytes, at most 65521: use --fit"},
       }) {
    EXPECT_EQ(FailureOf(PngClaiming(c.width, c.height)), c.message);
  }
}

TEST(ConvertToPicture, FitsTheLargestSizeWithTheAspectKept) {
  struct Case {
    std::uint32_t width, height;
    bool ega;
    std::uint32_t fittedWidth, fittedHeight;
  };
  for (const Case& c : {
           Case{800, 600, false, 416, 312},
           Case{1000, 10, false, 640, 6},
           Case{10, 1000, false, 5, 480},
           Case{641, 1, false, 640, 1},
           Case{640, 204, false, 640, 204},  // fits already: unchanged
           Case{37, 23, false, 37, 23},      // never made larger
           // The EGA screen's 350 rows show as 480: fewer rows for the same shape.
           Case{800, 600, true, 488, 267},
           Case{320, 200, true, 320, 146},
           Case{480, 480, true, 424, 309},
       }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.ega ? " ega" : ""));
    const Bytes png = MakeRgbPng(static_cast<int>(c.width), static_cast<int>(c.height),
                                 [](int x, int y) { return Grey((x * 7 + y * 3) % 256); });
    const MadePicture made = FromPng(png, Options(c.ega, false, true));
    EXPECT_EQ(made.size, (PictureSize{c.fittedWidth, c.fittedHeight}));
    const std::array<std::uint8_t, 4> header{made.picture[0], made.picture[1], made.picture[2],
                                             made.picture[3]};
    EXPECT_EQ(PictureRefusal(made.picture.size(), header), std::nullopt);
    EXPECT_EQ(made.palette.size(), c.ega ? 17u : 48u);
  }
}

TEST(ConvertToPicture, ScalesToTheSizeAskedUpOrDown) {
  struct Case {
    std::uint32_t width, height;
    AskedSize asked;  // height 0: --width
    bool ega;
    std::uint32_t madeWidth, madeHeight;
  };
  for (const Case& c : {
           Case{800, 600, {320, 200}, false, 267, 200}, Case{800, 600, {320, 0}, false, 320, 240},
           Case{1000, 10, {640, 0}, false, 640, 6},
           Case{64, 32, {320, 200}, false, 320, 160},   // made larger
           Case{320, 200, {320, 200}, true, 320, 146},  // as --fit makes it
           Case{64, 32, {128, 0}, true, 128, 47},
           Case{300, 100, {400, 0}, true, 400, 97},  // wider, and fewer rows
       }) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                 std::to_string(c.asked.width) + "x" + std::to_string(c.asked.height) +
                 (c.ega ? " ega" : ""));
    // Black on the left half, white on the right: so it stays, whichever way it is scaled.
    const Bytes png = MakeRgbPng(static_cast<int>(c.width), static_cast<int>(c.height),
                                 [&](int x, int) { return x * 2 < int(c.width) ? 0u : 0xFFFFFFu; });
    ToPictureOptions options = Options(c.ega, false, false);
    options.size = c.asked;
    const MadePicture made = FromPng(png, options);
    ASSERT_EQ(made.size, (PictureSize{c.madeWidth, c.madeHeight}));
    const Bytes indices = Indices(made.picture);
    const auto shown = [&](std::uint32_t x) {
      const std::uint8_t index = indices[std::size_t{c.madeHeight / 2} * c.madeWidth + x];
      return c.ega ? oracle::EgaColour(made.palette[1 + index]) : VgaColour(made.palette, index);
    };
    EXPECT_EQ(shown(0), 0u);
    EXPECT_EQ(shown(c.madeWidth - 1), oracle::DacColour(63, 63, 63));
  }
  // Past the size rule: its own reason, and --fit, which makes the largest size there is.
  ToPictureOptions wide;
  wide.size = AskedSize{640, 0};
  EXPECT_EQ(FailureOf(MakeRgbPng(800, 600, [](int, int) { return 0u; }), wide),
            "in.png: 640x480 needs 153606 bytes, at most 65521: use --fit for the largest size");
  wide.size = AskedSize{700, 10};
  EXPECT_EQ(FailureOf(MakeRgbPng(70, 1, [](int, int) { return 0u; }), wide),
            "in.png: 700x10 is wider than 640: use --fit for the largest size");
}

TEST(ConvertToPicture, PixelArtScaledUpKeepsItsIndicesAndEdges) {
  // 3x2 pixels of four indices to 6x4: each pixel a 2x2 block of the same index.
  const std::vector<std::uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
  const std::vector<std::uint16_t> samples{0, 1, 2, 3, 2, 1};
  ToPictureOptions options;
  options.size = AskedSize{6, 4};
  const MadePicture made =
      FromPng(MakePng(3, 2, PngKind{3, 8, false, palette, {}}, samples), options);
  ASSERT_EQ(made.size, (PictureSize{6, 4}));
  EXPECT_TRUE(made.keptIndices);
  const Bytes indices = Indices(made.picture);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 6; ++x) {
      EXPECT_EQ(indices[y * 6 + x], samples[y / 2 * 3 + x / 2]) << x << "," << y;
    }
  }
}

TEST(ConvertToPicture, SeeThroughPixelsGoOverTheBackground) {
  // A see-through pixel and an opaque red one, as RGBA and as an indexed PNG with tRNS.
  const Bytes rgba = MakePng(2, 1, PngKind{6, 8, false, {}, {}}, {0, 0, 0, 0, 255, 0, 0, 255});
  const Bytes indexed = MakePng(2, 1, PngKind{3, 8, false, {0x000000, 0xFF0000}, {0, 255}}, {0, 1});
  struct Case {
    std::optional<std::uint32_t> background;  // none: the default
    std::uint32_t shown;
  };
  for (const Case& c : {
           Case{std::nullopt, oracle::DacColour(32, 32, 32)},  // mid grey, #808080
           Case{0x000000, 0u},
           Case{0x00FF00, oracle::DacColour(0, 63, 0)},
       }) {
    for (const Bytes* png : {&rgba, &indexed}) {
      SCOPED_TRACE(std::to_string(c.shown) + (png == &rgba ? " rgba" : " indexed"));
      ToPictureOptions options;
      if (c.background) options.background = *c.background;
      const MadePicture made = FromPng(*png, options);
      const Bytes indices = Indices(made.picture);
      EXPECT_EQ(VgaColour(made.palette, indices[0]), c.shown);
      EXPECT_EQ(VgaColour(made.palette, indices[1]), oracle::DacColour(63, 0, 0));
    }
  }
}

TEST(ConvertToPicture, AveragesTheAreaEachPixelCovers) {
  // Black and white columns one pixel wide, halved: every pixel is their mean, a mid grey;
  // two thirds of 1920 columns: each new pixel covers one and a half old ones.
  for (const std::uint32_t width : {1280u, 1920u}) {
    const Bytes png = MakeRgbPng(static_cast<int>(width), 4,
                                 [](int x, int) { return x % 2 ? Grey(252) : Grey(0); });
    const MadePicture made = FromPng(png, Options(false, false, true));
    ASSERT_EQ(made.size.width, 640u);
    const Bytes indices = Indices(made.picture);
    for (std::size_t x = 0; x < 640; ++x) {
      const std::uint32_t shown = VgaColour(made.palette, indices[x]);
      if (width == 1280) {
        ASSERT_NEAR(static_cast<int>(shown & 0xFF), 126, 3) << x;
      } else {
        // Columns 3x..3x+2 make pixels 2x and 2x+1: one and a half of each colour between
        // them, so the pair averages mid grey, one darker or lighter than the other.
        const int pair =
            static_cast<int>((shown & 0xFF) + (VgaColour(made.palette, indices[x ^ 1]) & 0xFF));
        ASSERT_NEAR(pair, 252, 8) << x;
      }
    }
  }
}

TEST(ConvertToPicture, ReadsEveryKindOfPng) {
  // Left half one colour, right half another, in each kind; what the picture shows is the
  // 8-bit colour each kind stands for, with alpha over black, to the DAC's 6 bits.
  struct Case {
    const char* name;
    PngKind kind;
    std::vector<std::uint16_t> left, right;  // the samples of one pixel
    std::uint32_t leftRgb, rightRgb;
  };
  const std::vector<Case> cases = {
      {"grey 8", {0, 8, false, {}, {}}, {0}, {255}, 0x000000, 0xFFFFFF},
      {"grey 1", {0, 1, false, {}, {}}, {0}, {1}, 0x000000, 0xFFFFFF},
      {"grey 4", {0, 4, false, {}, {}}, {5}, {15}, 0x555555, 0xFFFFFF},
      {"grey 16", {0, 16, false, {}, {}}, {0x8000}, {0xFFFF}, 0x808080, 0xFFFFFF},
      {"grey+alpha", {4, 8, false, {}, {}}, {255, 128}, {255, 255}, 0x808080, 0xFFFFFF},
      {"rgb 8", {2, 8, false, {}, {}}, {255, 0, 0}, {0, 0, 255}, 0xFF0000, 0x0000FF},
      {"rgb 16", {2, 16, false, {}, {}}, {0xFFFF, 0x8000, 0}, {0, 0, 0x4000}, 0xFF8000, 0x000040},
      {"rgba 8", {6, 8, false, {}, {}}, {255, 255, 0, 0}, {0, 255, 0, 255}, 0x000000, 0x00FF00},
      {"rgba 16",
       {6, 16, false, {}, {}},
       {0xFFFF, 0, 0, 0x8000},
       {0, 0, 0xFFFF, 0xFFFF},
       0x800000,
       0x0000FF},
      {"interlaced", {2, 8, true, {}, {}}, {0, 255, 0}, {255, 255, 0}, 0x00FF00, 0xFFFF00},
      // 17 palette entries: more than a picture's 16, so the colours are quantised.
      {"palette 8 with tRNS",
       {3, 8, false, std::vector<std::uint32_t>(17, 0xFF0000), {255, 0}},
       {16},
       {1},
       0xFF0000,
       0x000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int Width = 16, Height = 9;
    std::vector<std::uint16_t> samples;
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x) {
        const auto& pixel = x < Width / 2 ? c.left : c.right;
        samples.insert(samples.end(), pixel.begin(), pixel.end());
      }
    }
    ToPictureOptions overBlack;
    overBlack.background = 0x000000;
    const MadePicture made = FromPng(MakePng(Width, Height, c.kind, samples), overBlack);
    const Bytes indices = Indices(made.picture);
    auto nearest = [](std::uint32_t rgb) {
      auto level = [](std::uint32_t v) { return (v * 63 + 127) / 255; };
      return oracle::DacColour(static_cast<int>(level(rgb >> 16 & 0xFF)),
                               static_cast<int>(level(rgb >> 8 & 0xFF)),
                               static_cast<int>(level(rgb & 0xFF)));
    };
    for (int y = 0; y < Height; ++y) {
      EXPECT_EQ(VgaColour(made.palette, indices[y * Width]), nearest(c.leftRgb));
      EXPECT_EQ(VgaColour(made.palette, indices[y * Width + Width - 1]), nearest(c.rightRgb));
    }
  }
}

TEST(ConvertToPicture, KeepsTheIndicesOfAnIndexedPng) {
  // Index 0 the lightest and 7 black: given indices stay as they are, not reordered.
  std::vector<std::uint32_t> palette;
  for (int i = 0; i < 16; ++i) palette.push_back(Grey(255 - i * 17));
  palette[7] = 0;
  for (const int entries : {16, 256}) {
    SCOPED_TRACE(entries);
    PngKind kind{3, entries == 16 ? 4 : 8, false, palette, {}};
    kind.palette.resize(static_cast<std::size_t>(entries), 0x123456);
    std::vector<std::uint16_t> samples;
    for (int i = 0; i < 40 * 7; ++i) samples.push_back(static_cast<std::uint16_t>(i * 5 % 16));
    const MadePicture made = FromPng(MakePng(40, 7, kind, samples));
    EXPECT_TRUE(made.keptIndices);
    const Bytes indices = Indices(made.picture);
    EXPECT_TRUE(std::equal(indices.begin(), indices.end(), samples.begin()));
    EXPECT_EQ(VgaColour(made.palette, 0), oracle::DacColour(63, 63, 63));
    EXPECT_EQ(VgaColour(made.palette, 7), 0u);
  }
}

TEST(ConvertToPicture, OrdersQuantisedColoursDarkestFirstAndTheContrastAtSeven) {
  const std::array<std::uint32_t, 4> colours{0x40A0FF, 0xFCFCFC, 0x081020, 0xA04000};
  const Bytes png = MakeRgbPng(64, 4, [&](int x, int) { return colours[x / 16]; });
  for (const bool ega : {false, true}) {
    SCOPED_TRACE(ega ? "ega" : "vga");
    const MadePicture made = FromPng(png, Options(ega, false, false));
    EXPECT_FALSE(made.keptIndices);
    const Bytes indices = Indices(made.picture);
    EXPECT_EQ(indices[2 * 16], 0) << "the darkest colour is index 0";
    EXPECT_EQ(indices[1 * 16], 7) << "the lightest, against it, is index 7";
    // The other two keep their own indices, in order of lightness between.
    EXPECT_LT(indices[3 * 16], indices[0 * 16]);
    EXPECT_NE(indices[3 * 16], 0);
    EXPECT_NE(indices[0 * 16], 7);
    if (ega) {
      ASSERT_EQ(made.palette.size(), 17u);
      EXPECT_EQ(made.palette[0], 16);
      EXPECT_LT(Brightness(oracle::EgaColour(made.palette[1])),
                Brightness(oracle::EgaColour(made.palette[8])));
    } else {
      EXPECT_EQ(VgaColour(made.palette, 7), oracle::DacColour(63, 63, 63));
    }
  }
}

TEST(ConvertToPicture, SixteenEgaColoursComeOutExactly) {
  // An image of 16 of the 64 EGA colours becomes the picture of exactly those colours.
  const std::array<int, 16> values{0, 1, 2, 4, 7, 9, 18, 20, 27, 36, 45, 54, 56, 58, 61, 63};
  const Bytes png =
      MakeRgbPng(64, 16, [&](int x, int y) { return oracle::EgaColour(values[(x / 4 + y) % 16]); });
  for (const bool dither : {false, true}) {
    const MadePicture made = FromPng(png, Options(true, dither, false));
    const Bytes indices = Indices(made.picture);
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 64; ++x) {
        ASSERT_EQ(oracle::EgaColour(made.palette[1 + indices[y * 64 + x]]),
                  oracle::EgaColour(values[(x / 4 + y) % 16]))
            << x << "," << y;
      }
    }
  }
}

TEST(ConvertToPicture, BrokenPngsFailWithTheirName) {
  const Bytes good = MakeRgbPng(32, 32, [](int x, int y) { return Grey(x * 8 ^ y * 8); });
  const std::size_t idat = ChunkData(good, "IDAT");
  const std::size_t ihdr = ChunkData(good, "IHDR");
  ASSERT_GT(idat, 0u);
  auto with = [&](std::size_t at, std::uint8_t value) {
    Bytes bytes = good;
    bytes[at] = value;
    return bytes;
  };
  struct Case {
    const char* name;
    Bytes bytes;
  };
  for (const Case& c : {
           Case{"not a PNG", Bytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}},
           Case{"empty", Bytes{}},
           Case{"cut in the header", Bytes(good.begin(), good.begin() + 20)},
           Case{"cut in the pixel data", Bytes(good.begin(), good.begin() + idat + 20)},
           Case{"wrong CRC in IHDR", with(ihdr + 13, good[ihdr + 13] ^ 1)},
           Case{"wrong CRC in IDAT", with(idat + 5, good[idat + 5] ^ 0x40)},
           Case{"zero width", with(ihdr + 3, 0)},
       }) {
    SCOPED_TRACE(c.name);
    const std::string message = FailureOf(c.bytes);
    EXPECT_TRUE(message.starts_with("in.png: ")) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos);
  }
}

// A 64x48 RGB PNG whose compressed stream goes on for 512 KiB after the rows, uncompressible:
// the reader stops at the last row, having read little more than the rows themselves.
TEST(ConvertToPicture, StopsReadingOnceTheRowsAreDecoded) {
  Bytes raw;
  for (int y = 0; y < 48; ++y) {
    raw.push_back(0);
    for (int x = 0; x < 64 * 3; ++x) raw.push_back(static_cast<std::uint8_t>(x + y));
  }
  Bytes extra(512 << 10);
  std::uint32_t seed = 19;
  for (std::uint8_t& byte : extra)
    byte = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 24);
  z_stream stream{};
  ASSERT_EQ(deflateInit(&stream, 9), Z_OK);
  Bytes idat(compressBound(raw.size() + extra.size()) + 64);
  stream.next_out = idat.data();
  stream.avail_out = static_cast<uInt>(idat.size());
  stream.next_in = raw.data();
  stream.avail_in = static_cast<uInt>(raw.size());
  ASSERT_EQ(deflate(&stream, Z_FULL_FLUSH), Z_OK);
  const std::size_t rowsEnd = idat.size() - stream.avail_out;
  stream.next_in = extra.data();
  stream.avail_in = static_cast<uInt>(extra.size());
  ASSERT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  idat.resize(idat.size() - stream.avail_out);
  deflateEnd(&stream);

  const Bytes png = PngClaiming(64, 48, idat);
  ASSERT_GT(png.size(), std::size_t{512} << 10);

  auto reader = PngReader::FromBytes(png, "in.png");
  const MadePicture made = PictureFromSource(*reader, {});
  EXPECT_EQ(Indices(made.picture).size(), 64u * 48u);
  EXPECT_LT(reader->bytesRead(), rowsEnd + (64 << 10)) << "of " << png.size();
}

TEST(ConvertToPicture, ScalingDownRefusesClaimsPastItsLimits) {
  EXPECT_EQ(FailureOf(PngClaiming(65536, 2), Options(false, false, true)),
            "in.png: 65536x2 is more than 268435456 pixels or wider or taller than 65535, too big "
            "to scale down");
  EXPECT_EQ(FailureOf(PngClaiming(20000, 20000), Options(false, false, true)),
            "in.png: 20000x20000 is more than 268435456 pixels or wider or taller than 65535, too "
            "big to scale down");
  // Within them, a claim the data does not back is a broken file, found out row by row.
  EXPECT_TRUE(FailureOf(PngClaiming(16000, 16000), Options(false, false, true))
                  .starts_with("in.png: unreadable PNG"));
}

}  // namespace
