/*
 * Builds PNG files in memory, either through libpng or chunk by chunk, and finds chunks in
 * finished ones. MakePng lays the samples out as rows of bytes, then has libpng encode them, with
 * Append collecting the output in a vector. PngClaiming bypasses libpng, so its header can state a
 * size that the pixel data does not back up. ChunkData walks the chunks of such a file by their
 * length fields.
 */
#include "tests/support/png_fixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>

#include "image/png_bytes.h"

namespace {

// The io pointer is the vector given to png_set_write_fn, so each piece libpng emits lands after
// the last.
void Append(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

void Flush(png_structp) {}

int Channels(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// Most significant byte first, as PNG stores its integers: 320 becomes 0, 0, 1, 64.
void PutWord(std::vector<std::uint8_t>& out, std::uint32_t word) {
  for (int shift : {24, 16, 8, 0}) out.push_back(static_cast<std::uint8_t>(word >> shift));
}

}  // namespace

std::vector<std::uint8_t> MakePng(int width, int height, const PngKind& kind,
                                  const std::vector<std::uint16_t>& samples) {
  const int channels = Channels(kind.colourType);
  const std::size_t bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
  const std::size_t rowBytes = static_cast<std::size_t>(width) * channels * bytesPerSample;
  // The copy loop below runs over samples.size(), so a surplus would write past the end of `rows`.
  // A 3 x 2 RGB image needs exactly 18.
  if (samples.size() != static_cast<std::size_t>(width) * height * channels) {
    throw std::invalid_argument("MakePng: wrong number of samples");
  }
  // One sample a byte (packed by libpng) or two, most significant first.
  std::vector<std::uint8_t> rows(rowBytes * height);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (bytesPerSample == 2) {
      rows[2 * i] = static_cast<std::uint8_t>(samples[i] >> 8);
      rows[2 * i + 1] = static_cast<std::uint8_t>(samples[i]);
    } else {
      rows[i] = static_cast<std::uint8_t>(samples[i]);
    }
  }
  // These point into `rows`, which must not be resized before png_write_image has read them.
  std::vector<png_bytep> pointers(height);
  for (int y = 0; y < height; ++y) pointers[y] = rows.data() + rowBytes * y;

  std::vector<std::uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> palette;
  for (std::uint32_t c : kind.palette) {
    palette.push_back(
        {static_cast<png_byte>(c >> 16), static_cast<png_byte>(c >> 8), static_cast<png_byte>(c)});
  }
  // With no error callback given, libpng reports an error by jumping back here, and the exception
  // is then thrown from this frame.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("MakePng: libpng refused the image");
  }
  png_set_write_fn(png, &out, Append, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
               kind.bitDepth, kind.colourType,
               kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (!palette.empty()) png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
  if (!kind.alphas.empty()) {
    png_set_tRNS(png, info, kind.alphas.data(), static_cast<int>(kind.alphas.size()), nullptr);
  }
  if (!kind.icc.empty()) {
    png_set_iCCP(png, info, "profile", PNG_COMPRESSION_TYPE_BASE, kind.icc.data(),
                 static_cast<png_uint_32>(kind.icc.size()));
  }
  // A copy, because libpng takes the EXIF bytes through a non-const pointer and `kind` is const.
  std::vector<std::uint8_t> exif = kind.exif;
  if (!exif.empty()) png_set_eXIf_1(png, info, static_cast<png_uint_32>(exif.size()), exif.data());
  png_write_info(png, info);
  // The rows hold one sample a byte; this makes libpng squeeze them, eight to a byte at depth 1.
  if (kind.bitDepth < 8) png_set_packing(png);
  png_write_image(png, pointers.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<std::uint8_t> PngClaiming(std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& idat) {
  std::vector<std::uint8_t> out(PngSignature.begin(), PngSignature.end());
  std::vector<std::uint8_t> header;
  PutWord(header, width);
  PutWord(header, height);
  header.insert(header.end(), {8, 2, 0, 0, 0});
  AppendPngChunk(out, "IHDR", header);
  AppendPngChunk(out, "IDAT", idat);
  AppendPngChunk(out, "IEND", {});
  return out;
}

// The type must have at least four characters. After PngClaiming, IHDR starts at 8 and its data at
// 16; adding 12 + 13 gives 33, so the IDAT data is at 41.
std::size_t ChunkData(const std::vector<std::uint8_t>& png, std::string_view type) {
  std::size_t at = 8;
  while (at + 8 <= png.size()) {
    const std::uint32_t length = static_cast<std::uint32_t>(png[at] << 24 | png[at + 1] << 16 |
                                                            png[at + 2] << 8 | png[at + 3]);
    if (std::memcmp(png.data() + at + 4, type.data(), 4) == 0) return at + 8;
    at += 12 + std::size_t{length};
  }
  return 0;
}
