// The embedded console fonts hold each code page 437 character at its code: checked against
// the glyphs of Debian's font files, read here on their own through the fonts' Unicode tables.
#include "platform/adapter/console_font.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

namespace {

// A PSF1 font as its file holds it: the glyphs, and for each glyph the code points it shows.
struct PsfFont {
  int height = 0;
  std::vector<std::uint8_t> glyphs;
  std::vector<std::vector<char32_t>> codePoints;

  // The rows of the glyph that shows `codePoint`, empty when the font has none.
  std::span<const std::uint8_t> GlyphFor(char32_t codePoint) const {
    for (std::size_t glyph = 0; glyph < codePoints.size(); ++glyph) {
      for (char32_t shown : codePoints[glyph]) {
        if (shown == codePoint) return std::span(glyphs).subspan(glyph * height, height);
      }
    }
    return {};
  }
};

std::vector<std::uint8_t> Gunzip(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return bytes;
  unsigned char buffer[4096];
  int got;
  while ((got = gzread(file, buffer, sizeof buffer)) > 0)
    bytes.insert(bytes.end(), buffer, buffer + got);
  gzclose(file);
  return bytes;
}

// Header: 0x36 0x04, mode (bit 0: 512 glyphs, bit 1: a Unicode table follows), glyph height.
// The table holds, glyph by glyph, 16-bit little-endian code points ended by 0xFFFF; from a
// 0xFFFE on, the rest of a glyph's entry are sequences of combining characters, not single
// code points.
PsfFont ReadPsf1(const std::string& path) {
  const std::vector<std::uint8_t> file = Gunzip(path);
  PsfFont font;
  if (file.size() < 4 || file[0] != 0x36 || file[1] != 0x04 || !(file[2] & 2)) return font;
  font.height = file[3];
  const std::size_t count = (file[2] & 1) ? 512 : 256;
  const std::size_t tableStart = 4 + count * font.height;
  if (file.size() < tableStart) return font;
  font.glyphs.assign(file.begin() + 4, file.begin() + static_cast<std::ptrdiff_t>(tableStart));
  font.codePoints.resize(count);
  std::size_t glyph = 0;
  bool sequences = false;
  for (std::size_t at = tableStart; at + 1 < file.size() && glyph < count; at += 2) {
    const char32_t entry = file[at] | file[at + 1] << 8;
    if (entry == 0xFFFF) {
      ++glyph;
      sequences = false;
    } else if (entry == 0xFFFE) {
      sequences = true;
    } else if (!sequences) {
      font.codePoints[glyph].push_back(entry);
    }
  }
  return font;
}

std::span<const std::uint8_t> Embedded(int height, std::uint8_t code) {
  if (height == 14) return ConsoleFont8x14[code];
  return ConsoleFont8x16[code];
}

class ConsoleFont : public ::testing::TestWithParam<int> {};

// Glyphs whose shape the code alone settles, whatever the font's design.
TEST_P(ConsoleFont, BlockSpaceAndLineHaveTheirShapes) {
  const int height = GetParam();
  for (int row = 0; row < height; ++row) {
    EXPECT_EQ(Embedded(height, 0xDB)[row], 0xFF) << "full block, row " << row;
    EXPECT_EQ(Embedded(height, 0x20)[row], 0x00) << "space, row " << row;
  }
  int fullRows = 0;
  for (int row = 0; row < height; ++row) {
    const std::uint8_t bits = Embedded(height, 0xC4)[row];
    EXPECT_TRUE(bits == 0x00 || bits == 0xFF) << "horizontal line, row " << row;
    fullRows += bits == 0xFF;
  }
  EXPECT_EQ(fullRows, 1) << "horizontal line";
}

// Letters, and codes above 127 whose Unicode code points lie far from their codes, so a glyph
// taken at the wrong place, or a stand-in for codes the embedder failed to look up, shows.
TEST_P(ConsoleFont, CodesHoldTheFontFilesGlyphsForTheirCharacters) {
  const int height = GetParam();
  const std::string path =
      std::string(TARVENOX_FONT_DIR) + "/Lat15-VGA" + std::to_string(height) + ".psf.gz";
  const PsfFont font = ReadPsf1(path);
  ASSERT_EQ(font.height, height) << path << " is not a PSF1 font with a Unicode table";
  struct Character {
    std::uint8_t code;
    char32_t codePoint;
  };
  for (Character c :
       {Character{'A', U'A'}, Character{'B', U'B'}, Character{'a', U'a'}, Character{'z', U'z'},
        Character{'?', U'?'}, Character{0x82, U'é'}, Character{0x9C, U'£'}, Character{0xE1, U'ß'},
        Character{0xB3, U'│'}, Character{0xDA, U'┌'}, Character{0xFE, U'■'}}) {
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c.code);
    SCOPED_TRACE(std::string("code ") + code);
    const std::span<const std::uint8_t> expected = font.GlyphFor(c.codePoint);
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(height)) << "not in " << path;
    const std::span<const std::uint8_t> embedded = Embedded(height, c.code);
    for (int row = 0; row < height; ++row)
      EXPECT_EQ(int{embedded[row]}, int{expected[row]}) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Heights, ConsoleFont, ::testing::Values(14, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Font8x" + std::to_string(param.param);
                         });

}  // namespace
