// Images in every other format the converter reads, made in memory through each format's own
// encoder (libjpeg-turbo, libwebp, giflib, libtiff; BMP by hand), for the converter's tests and
// fuzz seeds. Pixels are given as 0xAARRGGBB (alpha ignored where the format has none),
// row by row.
#pragma once

#include <cstdint>
#include <vector>

using FixtureBytes = std::vector<std::uint8_t>;

struct JpegExtras {
  int orientation = 0;  // an EXIF block with this orientation when 1-8
  FixtureBytes icc{};   // an embedded ICC profile when not empty
  bool cmyk = false;    // `cmyk` samples instead, 4 a pixel, stored as Adobe's are
  std::vector<std::uint8_t> cmykSamples{};
  int quality = 100;
  bool progressive = false;
};
FixtureBytes MakeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels,
                      const JpegExtras& extras = {});

// Lossless, alpha kept.
FixtureBytes MakeWebp(int width, int height, const std::vector<std::uint32_t>& pixels);

struct GifExtras {
  int transparent = -1;  // the transparent index
  bool interlaced = false;
  bool secondFrame = false;  // a second frame of index 1 everywhere after the first
  // A logical screen larger than the frames, which lie at (left, top) in it; 0: the frames'.
  int screenWidth = 0, screenHeight = 0, left = 0, top = 0;
};
// `palette` of 2, 4, ... 256 entries (0x00RRGGBB).
FixtureBytes MakeGif(int width, int height, const std::vector<std::uint8_t>& indices,
                     const std::vector<std::uint32_t>& palette, const GifExtras& extras = {});

// 24 bits a pixel, or 32 with an alpha mask (a 124-byte header), bottom-up unless topDown.
FixtureBytes MakeBmp(int width, int height, const std::vector<std::uint32_t>& pixels, int bits = 24,
                     bool topDown = false);
// 1, 4 or 8 bits a pixel through a colour table (0x00RRGGBB).
FixtureBytes MakeIndexedBmp(int width, int height, const std::vector<std::uint8_t>& indices,
                            const std::vector<std::uint32_t>& palette, int bits);

struct TiffExtras {
  int orientation = 1;
  FixtureBytes icc{};
  int tile = 0;        // tiles of tile x tile pixels, strips of 2 rows otherwise
  bool alpha = false;  // RGBA, unassociated alpha
};
FixtureBytes MakeTiff(int width, int height, const std::vector<std::uint32_t>& pixels,
                      const TiffExtras& extras = {});

// An EXIF block as a PNG's eXIf chunk holds it: the TIFF structure of one entry, the
// orientation (without the "Exif\0\0" a JPEG file puts before it).
FixtureBytes ExifTiff(int orientation);

// An RGB ICC profile unlike sRGB: sRGB's primaries with linear tone curves (gamma 1).
FixtureBytes LinearRgbProfile();
