/*
 * Encodes pixels into a complete PNG held in a byte vector, touching no file. IndexedPng and
 * RgbPng each put a Writer in their own frame and hand WriteRows two callables: one sets the
 * header, the other gives the address of row y. libpng passes its output to Append, which grows
 * the Writer's vector. An error travels by longjmp back into WriteRows and leaves it as a Failure.
 */
#include "companions/common/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <string>

#include "companions/common/failure.h"
#include "image/png_bytes.h"

namespace {

// Owned by the caller of WriteRows, outside the frame that longjmp returns to, so its destructor
// frees the libpng structures on success and on a throw alike.
struct Writer {
  std::vector<std::uint8_t> out;
  std::string message;
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Writer() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

// Must not return, as libpng cannot go on after an error; the message is copied first because its
// text may not outlast the jump.
void ErrorCallback(png_structp png, png_const_charp message) {
  static_cast<Writer*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

void WarningCallback(png_structp, png_const_charp) {}

void Append(png_structp png, png_bytep data, png_size_t count) {
  auto& out = static_cast<Writer*>(png_get_io_ptr(png))->out;
  out.insert(out.end(), data, data + count);
}

// Given though empty, since libpng would otherwise use its default flush, which takes the io
// pointer for a FILE.
void Flush(png_structp) {}

// Writes the rows that `row(y)` gives, each `rowBytes` long, under the header set by `setup`.
template <typename Setup, typename Row>
void WriteRows(Writer& writer, int height, Setup setup, Row row) {
  writer.png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &writer, ErrorCallback, WarningCallback);
  if (writer.png) writer.info = png_create_info_struct(writer.png);
  if (!writer.info) throw Failure("out of memory for a PNG");
  png_structp png = writer.png;
  png_infop info = writer.info;
  if (setjmp(png_jmpbuf(png))) throw Failure("cannot make the PNG: " + writer.message);
  png_set_write_fn(png, &writer, Append, Flush);
  setup(png, info);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, row(y));
  png_write_end(png, info);
}

}  // namespace

std::vector<std::uint8_t> IndexedPng(int width, int height, std::span<const std::uint8_t> indices,
                                     const std::array<std::uint32_t, 16>& colours) {
  const std::size_t rowBytes = PackedRowBytes(width, 4);
  std::vector<std::uint8_t> packed(rowBytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    PackIndexRow(indices.data() + static_cast<std::size_t>(y) * width, width, 4,
                 packed.data() + static_cast<std::size_t>(y) * rowBytes);
  }
  png_color palette[16];
  for (std::size_t i = 0; i < 16; ++i) {
    // 0x00AA5500 gives red 0xAA, green 0x55 and blue 0; the top byte is dropped.
    palette[i] = {static_cast<png_byte>(colours[i] >> 16 & 0xFF),
                  static_cast<png_byte>(colours[i] >> 8 & 0xFF),
                  static_cast<png_byte>(colours[i] & 0xFF)};
  }
  Writer writer;
  WriteRows(
      writer, height,
      [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, palette, 16);
      },
      [&](int y) { return packed.data() + static_cast<std::size_t>(y) * rowBytes; });
  // A member is not moved implicitly on return, so without std::move the whole PNG would be
  // copied.
  return std::move(writer.out);
}

std::vector<std::uint8_t> RgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
  Writer writer;
  WriteRows(
      writer, height,
      [&](png_structp png, png_infop info) {
        png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height),
                     8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
      },
      [&](int y) { return rgb.data() + static_cast<std::size_t>(y) * rowBytes; });
  return std::move(writer.out);
}
