// The font embedder (tools/psf_embed) on small fonts written here: each glyph lands at the code
// page 437 code of the character the font's Unicode table gives it, codes the font lacks are
// blank, and a file that is not a font of the expected size is refused.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Glyph = std::vector<std::uint8_t>;

// Every glyph of the test fonts differs from every other in its first row, and none is blank
// (successive rows differ), so a glyph at the wrong code or a blank in place of one shows.
Glyph TestGlyph(int glyph, int height) {
  Glyph rows(height);
  for (int row = 0; row < height; ++row)
    rows[row] = static_cast<std::uint8_t>(glyph + 1 + 37 * row);
  return rows;
}

void Put16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A 256-glyph PSF1 font; with `table`, a Unicode table whose entry for glyph g is table[g]
// (16-bit units, 0xFFFE starting sequences), glyphs not named there showing nothing.
std::vector<std::uint8_t> Psf1Font(int height,
                                   std::optional<std::map<int, std::vector<std::uint16_t>>> table) {
  std::vector<std::uint8_t> bytes = {0x36, 0x04, static_cast<std::uint8_t>(table ? 2 : 0),
                                     static_cast<std::uint8_t>(height)};
  for (int glyph = 0; glyph < 256; ++glyph) {
    const Glyph rows = TestGlyph(glyph, height);
    bytes.insert(bytes.end(), rows.begin(), rows.end());
  }
  if (table) {
    for (int glyph = 0; glyph < 256; ++glyph) {
      if (auto entry = table->find(glyph); entry != table->end()) {
        for (std::uint16_t unit : entry->second) Put16(bytes, unit);
      }
      Put16(bytes, 0xFFFF);
    }
  }
  return bytes;
}

void WriteGzip(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(gzwrite(file, bytes.data(), static_cast<unsigned>(bytes.size())),
            static_cast<int>(bytes.size()));
  ASSERT_EQ(gzclose(file), Z_OK);
}

// psf_embed's exit status, or -1 when it did not exit.
int RunEmbedder(const std::filesystem::path& font14, const std::filesystem::path& font16,
                const std::filesystem::path& out) {
  const std::string command = std::string("'") + TARVENOX_PSF_EMBED + "' '" + font14.string() +
                              "' '" + font16.string() + "' '" + out.string() + "'";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The 256 glyphs of table `name` in the generated source, empty when it is not there whole.
std::vector<Glyph> ReadTable(const std::string& source, const std::string& name, int height) {
  const std::string head = name + "[256][" + std::to_string(height) + "] = {";
  std::size_t at = source.find(head);
  if (at == std::string::npos) return {};
  at += head.size();
  std::vector<Glyph> glyphs;
  for (int code = 0; code < 256; ++code) {
    const std::size_t open = source.find('{', at);
    const std::size_t close = source.find('}', open);
    if (open == std::string::npos || close == std::string::npos) return {};
    std::istringstream numbers(source.substr(open + 1, close - open - 1));
    Glyph rows;
    int value;
    char comma;
    while (numbers >> value) {
      rows.push_back(static_cast<std::uint8_t>(value));
      numbers >> comma;
    }
    if (static_cast<int>(rows.size()) != height) return {};
    glyphs.push_back(rows);
    at = close + 1;
  }
  return glyphs;
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PsfEmbed, GlyphsLandAtTheirCodePage437CodesAndMissingCodesAreBlank) {
  ScratchDir scratch;
  // The 8x14 font, gzip'd as Debian ships its fonts: glyphs in an order of their own. Glyph 9
  // shows two characters; glyph 11 shows 'a' only as the start of a sequence (a, combining
  // acute), which is not 'a' on its own. Every other code is missing, and blank.
  const std::map<int, std::vector<std::uint16_t>> table = {
      {5, {0x0041}},                   // 'A': code 0x41
      {7, {0x00E9}},                   // e acute: code 0x82
      {9, {0x0042, 0x00DF}},           // 'B' and sharp s: codes 0x42 and 0xE1
      {11, {0xFFFE, 0x0061, 0x0301}},  // a sequence only
      {12, {0x2500}},                  // box-drawing horizontal: code 0xC4
      {13, {0x003F}},                  // '?': code 0x3F, a stand-in some would give what is missing
      {14, {0xFFFD}},                  // the replacement character, another such stand-in
  };
  WriteGzip(scratch.path() / "f14.psf.gz", Psf1Font(14, table));
  // The 8x16 font without a Unicode table, not gzip'd: taken to be in code page 437 order.
  scratch.Write("f16.psf", Psf1Font(16, std::nullopt));

  ASSERT_EQ(RunEmbedder(scratch.path() / "f14.psf.gz", scratch.path() / "f16.psf",
                        scratch.path() / "font.cpp"),
            0);
  const std::string source = ReadText(scratch.path() / "font.cpp");
  const std::vector<Glyph> font14 = ReadTable(source, "ConsoleFont8x14", 14);
  const std::vector<Glyph> font16 = ReadTable(source, "ConsoleFont8x16", 16);
  ASSERT_EQ(font14.size(), 256u) << source.substr(0, 400);
  ASSERT_EQ(font16.size(), 256u) << source.substr(0, 400);

  const std::map<int, int> glyphAt = {{0x41, 5}, {0x82, 7},  {0x42, 9},
                                      {0xE1, 9}, {0xC4, 12}, {0x3F, 13}};
  for (int code = 0; code < 256; ++code) {
    const auto found = glyphAt.find(code);
    const Glyph expected = found == glyphAt.end() ? Glyph(14, 0) : TestGlyph(found->second, 14);
    EXPECT_EQ(font14[code], expected) << "8x14 code " << code;
  }
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(font16[code], TestGlyph(code, 16)) << "8x16 code " << code;
  }
}

TEST(PsfEmbed, RefusesWhatIsNotAFontOfTheExpectedSize) {
  ScratchDir scratch;
  scratch.Write("good16.psf", Psf1Font(16, std::nullopt));
  const std::vector<std::uint8_t> good14 = Psf1Font(14, std::nullopt);
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  // A PSF1 font with one byte of its magic wrong.
  auto withByte = [&good14](std::size_t at, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = good14;
    bytes[at] = value;
    return bytes;
  };
  const std::vector<Case> cases = {
      {"empty", {}},
      {"header only", {0x36, 0x04, 0, 14}},
      {"first magic byte wrong", withByte(0, 0x37)},
      {"second magic byte wrong", withByte(1, 0x05)},
      {"glyphs cut short", std::vector<std::uint8_t>(good14.begin(), good14.end() - 1)},
      {"8x16 given as the 8x14", Psf1Font(16, std::nullopt)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteGzip(scratch.path() / "bad.psf.gz", c.bytes);
    EXPECT_NE(RunEmbedder(scratch.path() / "bad.psf.gz", scratch.path() / "good16.psf",
                          scratch.path() / "font.cpp"),
              0);
  }
  EXPECT_NE(RunEmbedder(scratch.path() / "missing.psf.gz", scratch.path() / "good16.psf",
                        scratch.path() / "font.cpp"),
            0);
}

}  // namespace
