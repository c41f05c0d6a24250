// The bands of cell rows sent again after a change, and the sixel and kitty images they become.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>

#include "companions/common/png_reader.h"
#include "platform/host/terminal/terminal_bands.h"
#include "platform/host/terminal/terminal_kitty.h"
#include "platform/host/terminal/terminal_png.h"
#include "platform/host/terminal/terminal_sixel.h"

TEST(TerminalBands, RunsOfChangedRows) {
  std::vector<bool> changed(48, false);
  changed[2] = changed[3] = changed[7] = changed[40] = changed[47] = true;
  // 48 rows of 20 pixels, the picture 600 high: rows from 30 on hold none of it.
  auto bands = ChangedBands(changed, 20, 600);
  ASSERT_EQ(bands.size(), 2u);
  EXPECT_EQ(bands[0].firstRow, 2);
  EXPECT_EQ(bands[0].rows, 2);
  EXPECT_EQ(bands[1].firstRow, 7);
  EXPECT_EQ(bands[1].rows, 1);
  bands = ChangedBands(changed, 20, 960);
  ASSERT_EQ(bands.size(), 4u);
  EXPECT_EQ(bands[3].firstRow, 47);
  EXPECT_TRUE(ChangedBands(std::vector<bool>(48, false), 20, 960).empty());
}

namespace {

// Decodes a sixel image (the subset it is written in) onto `width` x `height` pixels of
// 0xRRGGBB, 0xFFFFFFFF where none is set; the colours as the terminal turns percent into 8 bits.
std::vector<std::uint32_t> DecodeSixel(const std::string& image, int& width, int& height) {
  std::size_t at = image.find('"');
  std::sscanf(image.c_str() + at, "\"1;1;%d;%d", &width, &height);
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0xFFFFFFFFu);
  std::map<int, std::uint32_t> registers;
  int colour = 0, x = 0, top = 0;
  for (at = image.find('#'); at < image.size() && image[at] != '\x1b';) {
    const char c = image[at];
    if (c == '#') {
      int number = 0, kind = 0, r = 0, g = 0, b = 0, used = 0;
      if (std::sscanf(image.c_str() + at, "#%d;%d;%d;%d;%d%n", &number, &kind, &r, &g, &b, &used) ==
          5) {
        auto eight = [](int percent) { return static_cast<std::uint32_t>(percent * 255 / 100); };
        registers[number] = eight(r) << 16 | eight(g) << 8 | eight(b);
      } else {
        std::sscanf(image.c_str() + at, "#%d%n", &number, &used);
        colour = number;
      }
      at += static_cast<std::size_t>(used);
      continue;
    }
    int count = 1;
    if (c == '!') {
      int used = 0;
      std::sscanf(image.c_str() + at, "!%d%n", &count, &used);
      at += static_cast<std::size_t>(used);
    }
    const char sixel = image[at++];
    if (sixel == '$') {
      x = 0;
    } else if (sixel == '-') {
      x = 0;
      top += 6;
    } else {
      for (int i = 0; i < count; ++i, ++x) {
        for (int dy = 0; dy < 6; ++dy) {
          if (((sixel - '?') >> dy & 1) != 0 && top + dy < height && x < width) {
            pixels[static_cast<std::size_t>(top + dy) * width + x] = registers.at(colour);
          }
        }
      }
    }
  }
  return pixels;
}

}  // namespace

// The pixels come back as they went, each colour within the percent sixel gives, whatever the
// height (a last band of fewer than 6 rows) and however rare a colour (a single pixel).
TEST(TerminalSixel, PixelsComeBack) {
  // The 16 colours of the default palette.
  const std::uint32_t palette[] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  for (const int height : {1, 6, 13, 40}) {
    const int width = 37;
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    // Stripes of all but grey, and one grey pixel alone.
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int index = (x / 3 + 2 * y) % 15;
        pixels[static_cast<std::size_t>(y) * width + x] =
            0xFF000000u | palette[index >= 7 ? index + 1 : index];
      }
    }
    pixels[pixels.size() / 2] = 0xFF000000u | palette[7];
    int gotWidth = 0, gotHeight = 0;
    const std::string image = SixelImage(pixels.data(), width, height, width, 16);
    EXPECT_EQ(image.rfind("\x1bP", 0), 0u);
    const std::vector<std::uint32_t> got = DecodeSixel(image, gotWidth, gotHeight);
    ASSERT_EQ(gotWidth, width);
    ASSERT_EQ(gotHeight, height);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      const std::uint32_t want = pixels[i] & 0xFFFFFF;
      for (const int shift : {16, 8, 0}) {
        ASSERT_LE(std::abs(static_cast<int>(want >> shift & 0xFF) -
                           static_cast<int>(got[i] >> shift & 0xFF)),
                  2)
            << "height " << height << " pixel " << i;
      }
    }
  }
}

// A colour register in percent, rounded to the nearest: 0xAA is 66.7 %, 0x02 is 0.8 %.
TEST(TerminalSixel, RegistersInRoundedPercent) {
  struct Case {
    std::uint32_t colour;
    const char* expected;
  };
  const Case cases[] = {{0xAA0000, "#0;2;67;0;0"},
                        {0x0055FF, "#0;2;0;33;100"},
                        {0x020101, "#0;2;1;0;0"},
                        {0x7F8081, "#0;2;50;50;51"}};
  for (const Case& c : cases) {
    const std::uint32_t pixel = 0xFF000000u | c.colour;
    const std::string image = SixelImage(&pixel, 1, 1, 1, 16);
    EXPECT_NE(image.find(std::string(c.expected) + "#0"), std::string::npos)
        << std::hex << c.colour << ": " << image;
  }
}

// More colours than registers (the EGA screen's rows blended by its stretch): every pixel is
// still painted, the most used colours exactly, every other one in the nearest register; with
// registers enough, every colour exactly.
TEST(TerminalSixel, EveryPixelPaintedWithFewRegisters) {
  const int width = 64;
  const int height = 50;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  // 16 wide bands of grey steps, and between each two a row of 200 colours used once.
  std::mt19937 random(7);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t grey = static_cast<std::uint32_t>(x / 4) * 0x111111u;
      pixels[static_cast<std::size_t>(y) * width + x] =
          0xFF000000u | (y % 5 == 4 ? random() & 0xFFFFFFu : grey);
    }
  }
  for (const int registers : {16, 255, 1024}) {
    int gotWidth = 0, gotHeight = 0;
    const std::string image = SixelImage(pixels.data(), width, height, width, registers);
    const std::vector<std::uint32_t> got = DecodeSixel(image, gotWidth, gotHeight);
    // Each definition is "#N;2;r;g;b"; a selection is "#N" alone.
    std::size_t defined = 0;
    for (std::size_t at = image.find('#'); at != std::string::npos; at = image.find('#', at + 1)) {
      const std::size_t end = image.find_first_not_of("0123456789", at + 1);
      if (image.compare(end, 3, ";2;") == 0) ++defined;
    }
    EXPECT_LE(defined, static_cast<std::size_t>(registers)) << registers;
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      ASSERT_NE(got[i], 0xFFFFFFFFu) << registers << " registers: pixel " << i << " unpainted";
      const std::uint32_t want = pixels[i] & 0xFFFFFF;
      const bool grey = i / width % 5 != 4;
      if (!grey && registers < 1024) continue;
      for (const int shift : {16, 8, 0}) {
        ASSERT_LE(std::abs(static_cast<int>(want >> shift & 0xFF) -
                           static_cast<int>(got[i] >> shift & 0xFF)),
                  2)
            << registers << " registers: pixel " << i;
      }
    }
  }
  // Few registers: a colour of its own goes to the nearest one kept (0x121212 is grey 1).
  std::vector<std::uint32_t> near(17 * 4, 0xFF000000u);
  for (std::uint32_t i = 0; i < 64; ++i) near[i] = 0xFF000000u | (i / 4) * 0x111111u;
  near[64] = 0xFF121314u;
  int gotWidth = 0, gotHeight = 0;
  const std::vector<std::uint32_t> got =
      DecodeSixel(SixelImage(near.data(), 68, 1, 68, 16), gotWidth, gotHeight);
  EXPECT_EQ(got[64], got[4]);
}

namespace {

// The ids of the images a run of sequences deletes, and of those it places.
std::vector<std::string> Keys(const std::string& out, const std::string& action) {
  std::vector<std::string> ids;
  for (std::size_t at = out.find(action); at != std::string::npos; at = out.find(action, at + 1)) {
    const std::size_t id = out.find("i=", at) + 2;
    ids.push_back(out.substr(id, out.find_first_of(",;\x1b", id) - id));
  }
  return ids;
}

}  // namespace

TEST(TerminalKitty, BandsReplaceWhatTheyCover) {
  KittyImages images(100);
  const std::string drawing = "\x1b_Ga=T,f=32,s=8,v=8,c=1,r=1,m=0;AAAA\x1b\\";
  EXPECT_EQ(images.Restart(48), "");
  const std::string whole = images.Placed(0, 48, drawing);
  // An id, quiet (no answer comes back among the keys), the cursor left where it is.
  EXPECT_EQ(whole.find("\x1b_Ga=T,"), 0u);
  EXPECT_NE(whole.find(",q=2"), std::string::npos);
  EXPECT_NE(whole.find(",C=1"), std::string::npos);
  ASSERT_EQ(Keys(whole, "a=T").size(), 1u);
  const std::string first = Keys(whole, "a=T")[0];
  // A band over part of the picture: the picture stays, nothing deleted.
  const std::string band = images.Placed(30, 2, drawing);
  EXPECT_TRUE(Keys(band, "a=d").empty());
  const std::string second = Keys(band, "a=T")[0];
  EXPECT_GT(std::stoul(second), std::stoul(first)) << "a later image lies above";
  // The same band again: the first band is covered wholly and goes.
  const std::string again = images.Placed(30, 2, drawing);
  EXPECT_EQ(Keys(again, "a=d"), std::vector<std::string>{second});
  EXPECT_NE(again.find("d=I"), std::string::npos) << "its data freed too";
  // Bands that together cover the picture take it away.
  images.Placed(0, 30, drawing);
  const std::string rest = images.Placed(32, 16, drawing);
  EXPECT_EQ(Keys(rest, "a=d"), std::vector<std::string>{first});
  EXPECT_EQ(Keys(images.DeleteAll(), "a=d").size(), 3u);
  EXPECT_EQ(images.DeleteAll(), "");
}

// Page after page of bands anywhere, the whole picture sent when the images kept crowd: every
// image the terminal still holds shows on some row, so they never outnumber the rows.
TEST(TerminalKitty, ImagesDoNotPileUp) {
  KittyImages images(1);
  const std::string drawing = "\x1b_Ga=T,f=32,s=8,v=8,c=1,r=1,m=0;AAAA\x1b\\";
  images.Restart(48);
  images.Placed(0, 48, drawing);
  std::mt19937 random(3);
  std::set<std::string> held = {"1"};
  for (int page = 0; page < 2000; ++page) {
    const int first = static_cast<int>(random() % 48);
    const int rows = 1 + static_cast<int>(random() % (48 - first));
    std::string out;
    if (images.Crowded(rows)) {
      out = images.Placed(0, 48, drawing);
    } else {
      out = images.Placed(first, rows, drawing);
    }
    for (const std::string& id : Keys(out, "a=T")) held.insert(id);
    for (const std::string& id : Keys(out, "a=d")) held.erase(id);
    ASSERT_LE(held.size(), 48u) << "page " << page;
  }
  for (const std::string& id : Keys(images.DeleteAll(), "a=d")) held.erase(id);
  EXPECT_TRUE(held.empty());
}

// A kitty image in chunks of at most 4096 bytes, every one but the last saying more follow, its
// data the pixels in 24-bit colour once unpacked; big enough to take several chunks.
TEST(TerminalKitty, ImageInChunks) {
  const int width = 300, height = 200;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  std::mt19937 random(5);
  for (std::uint32_t& pixel : pixels) pixel = 0xFF000000u | (random() & 0xFFFFFFu);
  const std::string image = KittyImage(pixels.data(), width, height, width, 30, 10);
  ASSERT_EQ(image.rfind("\x1b_Ga=T,f=24,o=z,s=300,v=200,c=30,r=10,m=1;", 0), 0u);
  std::string data;
  std::vector<std::string> flags;
  for (std::size_t at = 0; at < image.size();) {
    ASSERT_EQ(image.compare(at, 3, "\x1b_G"), 0);
    const std::size_t semicolon = image.find(';', at);
    const std::size_t end = image.find("\x1b\\", semicolon);
    const std::string keys = image.substr(at + 3, semicolon - at - 3);
    flags.push_back(keys.substr(keys.find("m=")));
    ASSERT_LE(end - semicolon - 1, 4096u);
    data += image.substr(semicolon + 1, end - semicolon - 1);
    at = end + 2;
  }
  ASSERT_GT(flags.size(), 2u);
  for (std::size_t i = 0; i + 1 < flags.size(); ++i) EXPECT_EQ(flags[i], "m=1") << i;
  EXPECT_EQ(flags.back(), "m=0");
  // Base64 back to bytes, then unpacked.
  std::vector<std::uint8_t> packed;
  std::uint32_t word = 0;
  int bits = 0;
  for (const char c : data) {
    if (c == '=') break;
    const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    word = word << 6 | static_cast<std::uint32_t>(std::strchr(digits, c) - digits);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      packed.push_back(static_cast<std::uint8_t>(word >> bits));
    }
  }
  std::vector<std::uint8_t> rgb(pixels.size() * 3);
  uLongf size = static_cast<uLongf>(rgb.size());
  ASSERT_EQ(uncompress(rgb.data(), &size, packed.data(), static_cast<uLong>(packed.size())), Z_OK);
  ASSERT_EQ(size, rgb.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint32_t got = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                              static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
    ASSERT_EQ(got, pixels[i] & 0xFFFFFFu) << "pixel " << i;
  }
}

// A page of few colours as an indexed PNG, read back by libpng as the terminal's own reader
// would: 4 bits a pixel up to 16 colours (an odd width, so the last byte is half used), 8 up to
// 256, none past that; every pixel its colour, whatever the pitch.
TEST(TerminalPng, IndexedPagesComeBack) {
  struct Case {
    const char* name;
    std::uint32_t colours;
    std::size_t depth;  // 0: no PNG
  };
  const Case cases[] = {{"one colour", 1, 4},
                        {"16 colours", 16, 4},
                        {"17 colours", 17, 8},
                        {"256 colours", 256, 8},
                        {"257 colours", 257, 0}};
  const int width = 37, height = 23;
  const std::size_t pitch = 40;
  for (const Case& c : cases) {
    std::vector<std::uint32_t> pixels(pitch * height, 0xFFFFFFFFu);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const auto i = static_cast<std::uint32_t>(y * width + x) % c.colours;
        pixels[static_cast<std::size_t>(y) * pitch + x] = 0xFF000000u | (i * 0x010203u + 7);
      }
    }
    const std::vector<std::uint8_t> png = IndexedPng(pixels.data(), width, height, pitch);
    if (c.depth == 0) {
      EXPECT_TRUE(png.empty()) << c.name;
      continue;
    }
    ASSERT_GT(png.size(), 33u) << c.name;
    EXPECT_EQ(png[24], c.depth) << c.name;  // IHDR's bit depth
    const auto reader = PngReader::FromBytes(png, c.name);
    ASSERT_EQ(reader->header().width, static_cast<std::uint32_t>(width)) << c.name;
    ASSERT_EQ(reader->header().height, static_cast<std::uint32_t>(height)) << c.name;
    std::size_t checked = 0;
    reader->ReadRgb(
        [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
            const std::uint8_t* rgb) {
          for (std::uint32_t i = 0; i < count; ++i, ++checked) {
            const std::uint32_t got = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                                      static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 |
                                      rgb[3 * i + 2];
            ASSERT_EQ(got, pixels[y * pitch + x0 + i * step] & 0xFFFFFFu)
                << c.name << " at " << x0 + i * step << "," << y;
          }
        },
        0);
    EXPECT_EQ(checked, static_cast<std::size_t>(width) * height) << c.name;
  }
}
