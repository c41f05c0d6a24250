// Picture to PNG on hostile bytes, and back. The input is
//   byte 0   bit 0: --ega, bit 1: --aspect
//   byte 1   the length of a palette file X.PAL (255: none)
//   then     the palette file's bytes, then the file X.IMG.
// A picture the viewer shows becomes an indexed PNG of its pixels (rows repeated as the EGA
// screen repeats them with --ega --aspect) in the viewer's colours, and that PNG converted
// back is the picture again with its spare bits zero; any other file is one Failure.
#include <algorithm>

#include "companions/common/failure.h"
#include "companions/common/png_reader.h"
#include "companions/common/screen_rows.h"
#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"
#include "fuzz/fuzz_support.h"

namespace {

// The colours the viewer shows, worked out from the oracle's colour rules.
std::array<std::uint32_t, 16> ExpectedColours(bool ega,
                                              std::optional<std::span<const std::uint8_t>> file) {
  std::array<std::uint8_t, 16> palette = oracle::DefaultPalette;
  std::array<std::uint32_t, 16> colours{};
  if (file && !ega && file->size() == 48) {
    for (std::size_t i = 0; i < 16; ++i) {
      colours[i] = oracle::DacColour((*file)[3 * i], (*file)[3 * i + 1], (*file)[3 * i + 2]);
    }
    return colours;
  }
  if (file && ega && file->size() == 17) {
    for (int i = 0; i < std::min<int>((*file)[0], 16); ++i) {
      const auto entry = static_cast<std::int8_t>((*file)[1 + i]);
      if (entry >= 0) palette[i] = static_cast<std::uint8_t>(entry & 63);
    }
  }
  for (std::size_t i = 0; i < 16; ++i) colours[i] = oracle::EgaColour(palette[i]);
  return colours;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  InFuzzScratchDir inside;
  const bool ega = data[0] & 1;
  const bool aspect = data[0] & 2;
  std::optional<std::span<const std::uint8_t>> palette;
  std::size_t at = 2;
  if (data[1] != 255) {
    palette = std::span<const std::uint8_t>(data + 2, std::min<std::size_t>(data[1], size - 2));
    at += palette->size();
  }
  const std::span<const std::uint8_t> picture(data + at, size - at);
  WriteScratchFile("X.IMG", picture);
  if (palette) {
    WriteScratchFile("X.PAL", *palette);
  } else {
    RemoveScratchFile("X.PAL");
  }

  PictureToPngOptions options;
  options.ega = ega;
  options.aspect = aspect;
  MadePng made;
  try {
    made = PngFromPicture("X.IMG", options);
  } catch (const Failure&) {
    FUZZ_CHECK(!oracle::IsShowablePicture(picture));
    return 0;
  }
  FUZZ_CHECK(oracle::IsShowablePicture(picture));
  const std::uint32_t width = (picture[0] | picture[1] << 8) + 1u;
  const std::uint32_t rows = (picture[2] | picture[3] << 8) + 1u;
  const std::uint32_t height = ega && aspect ? DisplayRowsOfEgaRows(rows) : rows;

  auto reader = PngReader::FromBytes(made.png, "X.png");
  FUZZ_CHECK(reader->header().indexed && reader->header().width == width &&
             reader->header().height == height);
  const auto colours = ExpectedColours(ega, palette);
  std::vector<std::uint32_t> written;
  for (const std::uint32_t colour : reader->header().palette) written.push_back(colour & 0xFFFFFF);
  FUZZ_CHECK(written == std::vector<std::uint32_t>(colours.begin(), colours.end()));
  std::vector<std::uint8_t> indices(std::size_t{width} * height);
  reader->ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* from) {
    for (std::uint32_t i = 0; i < count; ++i) indices[y * width + x0 + i * step] = from[i];
  });
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint32_t source = ega && aspect ? EgaRowShownAt(y) : y;
    for (std::uint32_t x = 0; x < width; ++x) {
      FUZZ_CHECK(indices[y * width + x] == oracle::PicturePixel(picture, x, source));
    }
  }
  if (ega && aspect) return 0;

  // Back again: the same pixels, the layout's spare bits and trailing bytes zero.
  auto back = PngReader::FromBytes(made.png, "X.png");
  ToPictureOptions toPicture;
  toPicture.ega = ega;
  const MadePicture again = PictureFromSource(*back, toPicture);
  FUZZ_CHECK(again.keptIndices);
  FUZZ_CHECK(again.picture ==
             EncodeBitImage(static_cast<int>(width), static_cast<int>(rows), indices));
  return 0;
}
