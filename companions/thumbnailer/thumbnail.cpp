/*
 * Turns a picture file into PNG bytes in one pass: colour indices are read, stretched if the
 * palette file is the EGA form, turned into RGB through sixteen colours, and averaged down row by
 * row. The palette's length alone picks the screen mode, and that mode settles both the colours
 * and the row count the scaling works from.
 */
#include "companions/thumbnailer/thumbnail.h"

#include <algorithm>
#include <cmath>

#include "companions/common/area_average.h"
#include "companions/common/failure.h"
#include "companions/common/palette_files.h"
#include "companions/common/png_writer.h"
#include "companions/common/screen_rows.h"
#include "companions/common/shown_picture.h"
#include "platform/adapter/palette_file.h"

std::vector<std::uint8_t> MakeThumbnail(const std::string& path, int size) {
  Picture picture = ReadPicture(path);

  // The mode the palette file is made for; the picture's own file only, as the viewer finds
  // it, and one that cannot be read is none.
  std::optional<std::vector<std::uint8_t>> palette;
  if (const auto own = FindOwnPalette(path)) {
    try {
      palette = ReadPaletteFile(*own);
    } catch (const Failure&) {
    }
  }
  // Any other length, and no palette at all, counts as VGA.
  const bool ega = palette && palette->size() == EgaPaletteBytes;
  const ShownPalette shown = ColoursShown(ega ? Screen::Ega : Screen::Vga, palette);

  auto rows = static_cast<std::uint32_t>(picture.height);
  std::vector<std::uint8_t> indices = std::move(picture.indices);
  if (ega) {
    // The stretch needs the stored row count, so `rows` changes only afterwards; from then on it
    // is the displayed height.
    indices = StretchEgaRows(indices, static_cast<std::size_t>(picture.width), rows);
    rows = DisplayRowsOfEgaRows(rows);
  }
  std::vector<std::uint8_t> rgb(indices.size() * 3);
  for (std::size_t i = 0; i < indices.size(); ++i) {
    // The mask keeps the index within the 16 colours, each packed as 0xRRGGBB.
    const std::uint32_t colour = shown.colours[indices[i] & 15];
    rgb[3 * i] = static_cast<std::uint8_t>(colour >> 16);
    rgb[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
    rgb[3 * i + 2] = static_cast<std::uint8_t>(colour);
  }

  const auto width = static_cast<std::uint32_t>(picture.width);
  // The 1.0 keeps small pictures from growing. For 640x480 at size 128 the ratios are 0.2 and
  // 0.267, so the result is 128x96.
  const double scale = std::min({1.0, double(size) / width, double(size) / rows});
  // A very flat picture would round to nothing: 2 rows at scale 0.2 give 0.4, hence the floor of
  // 1.
  const int targetWidth = std::max(1, static_cast<int>(std::lround(width * scale)));
  const int targetHeight = std::max(1, static_cast<int>(std::lround(rows * scale)));
  if (targetWidth == picture.width && static_cast<std::uint32_t>(targetHeight) == rows) {
    return RgbPng(targetWidth, targetHeight, rgb);
  }
  AreaAverager averager(width, rows, targetWidth, targetHeight);
  for (std::uint32_t y = 0; y < rows; ++y) {
    // Widening `y` first makes the whole offset a size_t product, not a 32-bit one.
    averager.AddRow(y, 0, 1, width, rgb.data() + std::size_t{y} * width * 3);
  }
  return RgbPng(targetWidth, targetHeight, averager.Result());
}
