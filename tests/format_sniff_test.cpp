/*
 * Hands short runs of bytes to SniffFormat and checks which format it names, with a null pointer
 * standing for none. One table drives the first test: Of or Text builds the start of a file, the
 * loop sniffs it and compares the row's name, and near misses such as a signature cut short stand
 * beside the hits. The second test checks that the table of formats gives back its own rows when
 * asked by name.
 */
#include "image/format_sniff.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Zeros fill the run up to padTo, 16 bytes unless told otherwise, and a longer list is never cut.
// The cases of a start cut short pass 0, since padding would hide the missing bytes.
Bytes Of(std::initializer_list<int> values, std::size_t padTo = 16) {
  Bytes bytes;
  for (int value : values) bytes.push_back(static_cast<std::uint8_t>(value));
  if (bytes.size() < padTo) bytes.resize(padTo, 0);
  return bytes;
}

Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

struct SniffCase {
  const char* what;
  Bytes start;
  const char* format;  // nullptr: none
};

TEST(FormatSniff, TellsEachFormatByItsFirstBytesAlone) {
  const SniffCase cases[] = {
      {"png", Of({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}), "PNG"},
      {"png and a whole file after it", Of({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, 4096),
       "PNG"},
      {"png signature cut short", Of({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A}, 0), nullptr},
      {"png with a broken line end", Of({0x89, 'P', 'N', 'G', '\n', '\n', 0x1A, '\n'}), nullptr},
      {"jpeg", Of({0xFF, 0xD8, 0xFF, 0xE0}), "JPEG"},
      {"jpeg start of image alone", Of({0xFF, 0xD8}, 0), nullptr},
      {"webp", Of({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B', 'P'}), "WebP"},
      {"riff of a sound", Of({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'A', 'V', 'E'}), nullptr},
      {"riff cut before its kind", Of({'R', 'I', 'F', 'F', 1, 2, 3, 4, 'W', 'E', 'B'}, 0), nullptr},
      {"gif87a", Text("GIF87a\x01\x00"), "GIF"},
      {"gif89a", Text("GIF89a\x01\x00"), "GIF"},
      {"gif of no known version", Text("GIF88a\x01\x00"), nullptr},
      {"bmp of windows 3", Of({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}), "BMP"},
      {"bmp of os/2", Of({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 12, 0}), "BMP"},
      {"bmp of version 5", Of({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 124, 0}), "BMP"},
      {"bmp header of no known size", Of({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 41, 0}),
       nullptr},
      {"a text that begins BM", Text("BMW and other cars\n"), nullptr},
      {"bmp cut before its header size", Of({'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 40}, 0),
       nullptr},
      {"tiff little-endian", Of({'I', 'I', 42, 0, 8, 0, 0, 0}), "TIFF"},
      {"tiff big-endian", Of({'M', 'M', 0, 42, 0, 0, 0, 8}), "TIFF"},
      {"bigtiff little-endian", Of({'I', 'I', 43, 0, 8, 0, 0, 0}), "TIFF"},
      {"bigtiff big-endian", Of({'M', 'M', 0, 43, 0, 8, 0, 0}), "TIFF"},
      {"tiff of the wrong byte order", Of({'I', 'I', 0, 42}), nullptr},
      {"nothing at all", Bytes{}, nullptr},
      {"a picture's header", Of({0x7F, 0x02, 0xC7, 0x00, 0x01, 0x00}), nullptr},
      {"text", Text("just some words, nothing more\n"), nullptr},
  };
  for (const SniffCase& c : cases) {
    const FormatSniff* sniffed = SniffFormat(c.start);
    // The message reads sniffed->name, which is harmless on a null pointer: gtest evaluates the
    // streamed part only when the check fails, and then sniffed is not null.
    if (c.format == nullptr) {
      EXPECT_EQ(sniffed, nullptr) << c.what << " taken for " << sniffed->name;
    } else {
      // Has to be an ASSERT, as the next check dereferences the pointer.
      ASSERT_NE(sniffed, nullptr) << c.what;
      EXPECT_EQ(sniffed->name, c.format) << c.what;
    }
  }
}

TEST(FormatSniff, RowsAreFoundByTheirNames) {
  // An empty table would let the loop below pass without checking anything.
  ASSERT_FALSE(SniffedFormats().empty());
  for (const FormatSniff& format : SniffedFormats()) {
    // Addresses are compared, so the lookup must return the table's own row. Two rows of one name
    // would fail here.
    EXPECT_EQ(SniffedFormatNamed(format.name), &format) << format.name;
  }
  EXPECT_EQ(SniffedFormatNamed("XCF"), nullptr);
  // Names are matched with their case: PNG is a row, png is not.
  EXPECT_EQ(SniffedFormatNamed("png"), nullptr);
}

}  // namespace
