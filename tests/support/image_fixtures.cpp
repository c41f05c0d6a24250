/*
 * Encodes small pixel grids into complete JPEG, WebP, GIF, BMP and TIFF files held in byte
 * vectors, and builds an EXIF block and an ICC profile to embed in them. Packed pixels are split
 * by Channel, while Put writes the little-endian integers of the hand-made BMP and EXIF
 * structures. JPEG and WebP output is copied out of library memory before that is released, GIF
 * output is appended through a callback, and TIFF output passes through a temporary file. Callers
 * must supply at least width * height pixels or indices.
 */
#include "tests/support/image_fixtures.h"

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <lcms2.h>
#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace {

// Writes the low byte first, so Put(bytes, 0x0112, 2) appends 12 01 in hex. The count may be at
// most 4, because a shift by 32 bits or more is undefined.
void Put(FixtureBytes& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The cast drops what lies above the wanted byte: for 0x80FF4020 a shift of 16 leaves 0x80FF,
// which becomes 0xFF, the red value.
std::uint8_t Channel(std::uint32_t argb, int shift) {
  return static_cast<std::uint8_t>(argb >> shift);
}

// A TIFF structure (little-endian) of one entry: the orientation.
FixtureBytes ExifBlock(int orientation) {
  // After the six-byte Exif prefix comes the TIFF header: II for little-endian, 42, and the
  // directory's offset 8, counted from II. The last two bytes say that the directory has one
  // entry.
  FixtureBytes exif = {'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0};
  // The entry is tag 0x0112, type 3 (a 16-bit value) and count 1. Its value sits in a four-byte
  // field, and writing four little-endian bytes puts the 16-bit number in the first two, where a
  // reader looks for it.
  Put(exif, 0x0112, 2);
  Put(exif, 3, 2);
  Put(exif, 1, 4);
  Put(exif, static_cast<std::uint32_t>(orientation), 4);
  // A next-directory offset of zero ends the chain.
  Put(exif, 0, 4);
  return exif;
}

// UserData is the vector pointer given to EGifOpen. giflib takes a return value other than the
// requested count as a failed write.
int WriteGif(GifFileType* gif, const GifByteType* bytes, int count) {
  auto* into = static_cast<FixtureBytes*>(gif->UserData);
  into->insert(into->end(), bytes, bytes + count);
  return count;
}

}  // namespace

FixtureBytes ExifTiff(int orientation) {
  const FixtureBytes exif = ExifBlock(orientation);
  // Offsets inside the block count from II, so dropping the six bytes before it leaves them right.
  return FixtureBytes(exif.begin() + 6, exif.end());
}

FixtureBytes MakeJpeg(int width, int height, const std::vector<std::uint32_t>& pixels,
                      const JpegExtras& extras) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // The error manager must be in place before jpeg_create_compress, which may already report
  // through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // The library allocates and enlarges this buffer itself; out and size are final after
  // jpeg_finish_compress.
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = extras.cmyk ? 4 : 3;
  info.in_color_space = extras.cmyk ? JCS_CMYK : JCS_RGB;
  // The defaults depend on in_color_space, so that is set first. The quality, sampling and
  // progressive settings follow because this call would overwrite them.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, extras.quality, TRUE);
  // Full-resolution chroma, so that small fixtures keep their colours.
  for (int c = 0; c < info.num_components; ++c) {
    info.comp_info[c].h_samp_factor = 1;
    info.comp_info[c].v_samp_factor = 1;
  }
  if (extras.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Markers belong between jpeg_start_compress and the first scanline.
  if (extras.orientation >= 1) {
    const FixtureBytes exif = ExifBlock(extras.orientation);
    jpeg_write_marker(&info, JPEG_APP0 + 1, exif.data(), static_cast<unsigned>(exif.size()));
  }
  if (!extras.icc.empty()) {
    jpeg_write_icc_profile(&info, extras.icc.data(), static_cast<unsigned>(extras.icc.size()));
  }
  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * info.input_components);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width + x;
      if (extras.cmyk) {
        // With cmyk set, pixels is not read and may be empty; pixel 5 takes cmykSamples 20 to 23.
        for (int c = 0; c < 4; ++c) row[4 * std::size_t(x) + c] = extras.cmykSamples[4 * i + c];
      } else {
        row[3 * std::size_t(x)] = Channel(pixels[i], 16);
        row[3 * std::size_t(x) + 1] = Channel(pixels[i], 8);
        row[3 * std::size_t(x) + 2] = Channel(pixels[i], 0);
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  FixtureBytes bytes(out, out + size);
  jpeg_destroy_compress(&info);
  // Destroying the compressor does not release the memory destination's buffer, which came from
  // malloc.
  std::free(out);
  return bytes;
}

FixtureBytes MakeWebp(int width, int height, const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint8_t> rgba;
  // The encoder wants bytes in the order R, G, B, A, so 0x80FF4020 becomes FF 40 20 80.
  for (const std::uint32_t p : pixels) {
    rgba.insert(rgba.end(), {Channel(p, 16), Channel(p, 8), Channel(p, 0), Channel(p, 24)});
  }
  std::uint8_t* out = nullptr;
  const std::size_t size = WebPEncodeLosslessRGBA(rgba.data(), width, height, width * 4, &out);
  if (size == 0) throw std::runtime_error("WebP encoding failed");
  FixtureBytes bytes(out, out + size);
  WebPFree(out);
  return bytes;
}

FixtureBytes MakeGif(int width, int height, const std::vector<std::uint8_t>& indices,
                     const std::vector<std::uint32_t>& palette, const GifExtras& extras) {
  FixtureBytes bytes;
  int error = 0;
  GifFileType* gif = EGifOpen(&bytes, WriteGif, &error);
  // giflib makes a map only for a power-of-two size, so three colours have to be padded to four.
  ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), nullptr);
  for (std::size_t i = 0; i < palette.size(); ++i) {
    map->Colors[i] = {Channel(palette[i], 16), Channel(palette[i], 8), Channel(palette[i], 0)};
  }
  // Selects GIF89a, which the graphics control extension needs. It has to precede the screen
  // descriptor, whose call writes the version.
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, extras.screenWidth ? extras.screenWidth : width,
                    extras.screenHeight ? extras.screenHeight : height, 8, 0, map);
  for (int frame = 0; frame < (extras.secondFrame ? 2 : 1); ++frame) {
    GraphicsControlBlock control{};
    // Index 0 can be the transparent one, hence the test for a non-negative value.
    control.TransparentColor = extras.transparent >= 0 ? extras.transparent : NO_TRANSPARENT_COLOR;
    control.DelayTime = 10;
    GifByteType block[4];
    EGifGCBToExtension(&control, block);
    // A control block applies to the image that follows it, so it is written again for a second
    // frame.
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, block);
    const bool interlaced = frame == 0 && extras.interlaced;
    EGifPutImageDesc(gif, extras.left, extras.top, width, height, interlaced, nullptr);
    std::vector<GifPixelType> row(static_cast<std::size_t>(width));
    // giflib stores lines in the order they arrive, so an interlaced frame must be fed pass by
    // pass. For a height of 10 the rows go 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
    static constexpr int Starts[] = {0, 4, 2, 1};
    static constexpr int Steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
      for (int y = interlaced ? Starts[pass] : 0; y < height; y += interlaced ? Steps[pass] : 1) {
        for (int x = 0; x < width; ++x) {
          row[x] = frame == 0 ? indices[static_cast<std::size_t>(y) * width + x] : 1;
        }
        EGifPutLine(gif, row.data(), width);
      }
    }
  }
  // Closing writes the trailer, so bytes is complete from here on.
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return bytes;
}

FixtureBytes MakeBmp(int width, int height, const std::vector<std::uint32_t>& pixels, int bits,
                     bool topDown) {
  const std::uint32_t headerSize = bits == 32 ? 124 : 40;
  // Rows are padded to a multiple of four bytes: three 24-bit pixels take 9 bytes and give a
  // stride of 12.
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  const std::uint32_t pixelsAt = 14 + headerSize;
  FixtureBytes bytes = {'B', 'M'};
  Put(bytes, pixelsAt + stride * height, 4);
  Put(bytes, 0, 4);
  Put(bytes, pixelsAt, 4);
  Put(bytes, headerSize, 4);
  Put(bytes, static_cast<std::uint32_t>(width), 4);
  // A negative height marks the rows as stored from the top down.
  Put(bytes, static_cast<std::uint32_t>(topDown ? -height : height), 4);
  Put(bytes, 1, 2);
  Put(bytes, static_cast<std::uint32_t>(bits), 2);
  // Compression 3 says that channel masks describe the pixels; 0 means plain uncompressed data.
  Put(bytes, bits == 32 ? 3 : 0, 4);
  Put(bytes, stride * height, 4);
  Put(bytes, 2835, 4);
  Put(bytes, 2835, 4);
  Put(bytes, 0, 4);
  Put(bytes, 0, 4);
  if (bits == 32) {
    // The masks go in the order red, green, blue, alpha and match the 0xAARRGGBB layout, so 32-bit
    // pixels are written unchanged.
    for (const std::uint32_t mask : {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u}) {
      Put(bytes, mask, 4);
    }
    // Fills the rest of the 124-byte header with zeros, from byte 70 up to the pixel offset 138.
    bytes.resize(pixelsAt, 0);
  }
  for (int r = 0; r < height; ++r) {
    // In a bottom-up file of three rows, the first stored row is picture row 2.
    const int y = topDown ? r : height - 1 - r;
    const std::size_t start = bytes.size();
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
      Put(bytes, bits == 32 ? p : p & 0xFFFFFF, bits / 8);
    }
    bytes.resize(start + stride, 0);
  }
  return bytes;
}

FixtureBytes MakeIndexedBmp(int width, int height, const std::vector<std::uint8_t>& indices,
                            const std::vector<std::uint32_t>& palette, int bits) {
  const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bits + 31) / 32 * 4;
  // The colour table lies between header and pixels, so 16 colours put the pixels at 14 + 40 + 64
  // = 118.
  const std::uint32_t pixelsAt = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
  FixtureBytes bytes = {'B', 'M'};
  Put(bytes, pixelsAt + stride * height, 4);
  Put(bytes, 0, 4);
  Put(bytes, pixelsAt, 4);
  Put(bytes, 40, 4);
  Put(bytes, static_cast<std::uint32_t>(width), 4);
  Put(bytes, static_cast<std::uint32_t>(height), 4);
  Put(bytes, 1, 2);
  Put(bytes, static_cast<std::uint32_t>(bits), 2);
  Put(bytes, 0, 4);
  Put(bytes, stride * height, 4);
  Put(bytes, 2835, 4);
  Put(bytes, 2835, 4);
  // Stating the table's size lets it hold fewer than 2^bits colours.
  Put(bytes, static_cast<std::uint32_t>(palette.size()), 4);
  Put(bytes, 0, 4);
  for (const std::uint32_t colour : palette) Put(bytes, colour & 0xFFFFFF, 4);
  for (int r = 0; r < height; ++r) {
    const int y = height - 1 - r;
    std::vector<std::uint8_t> row(stride, 0);
    for (int x = 0; x < width; ++x) {
      const std::uint32_t index = indices[static_cast<std::size_t>(y) * width + x];
      const int perByte = 8 / bits;
      // The leftmost pixel takes the highest bits: at 4 bits, indices 3 and 10 shift by 4 and 0
      // and give 0x3A. An index must be below 2^bits, or its extra bits could reach a neighbour.
      // The OR relies on the row starting out zeroed.
      const int shift = (perByte - 1 - x % perByte) * bits;
      row[static_cast<std::size_t>(x / perByte)] |= static_cast<std::uint8_t>(index << shift);
    }
    bytes.insert(bytes.end(), row.begin(), row.end());
  }
  return bytes;
}

FixtureBytes MakeTiff(int width, int height, const std::vector<std::uint32_t>& pixels,
                      const TiffExtras& extras) {
  char path[] = "/tmp/tarvenox-fixture-XXXXXX";
  // mkstemp replaces the X characters in place, so path must be a writable array. It also creates
  // the file, which libtiff then reopens by name.
  const int descriptor = mkstemp(path);
  if (descriptor < 0) throw std::runtime_error("no temporary file");
  close(descriptor);
  TIFF* tiff = TIFFOpen(path, "w");
  const int samples = extras.alpha ? 4 : 3;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(tiff, TIFFTAG_ORIENTATION, extras.orientation);
  if (extras.alpha) {
    // Declares the fourth sample as alpha that has not been multiplied into the colours.
    const std::uint16_t kind = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
  }
  if (!extras.icc.empty()) {
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(extras.icc.size()),
                 extras.icc.data());
  }
  auto sample = [&](int x, int y, int c) {
    const std::uint32_t p = pixels[static_cast<std::size_t>(y) * width + x];
    // Samples 0, 1 and 2 use shifts 16, 8 and 0; sample 3, the alpha, uses 24.
    return Channel(p, c == 3 ? 24 : 16 - 8 * c);
  };
  if (extras.tile > 0) {
    // TIFF requires tile sides that are multiples of 16.
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, extras.tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, extras.tile);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(extras.tile) * extras.tile * samples);
    for (int top = 0; top < height; top += extras.tile) {
      for (int left = 0; left < width; left += extras.tile) {
        // Edge tiles are written at full size. With width 20 and tile 16 the second tile has 4
        // real columns, and clearing keeps the previous tile's pixels out of the other 12.
        std::fill(tile.begin(), tile.end(), 0);
        for (int y = 0; y < extras.tile && top + y < height; ++y) {
          for (int x = 0; x < extras.tile && left + x < width; ++x) {
            for (int c = 0; c < samples; ++c) {
              tile[(static_cast<std::size_t>(y) * extras.tile + x) * samples + c] =
                  sample(left + x, top + y, c);
            }
          }
        }
        TIFFWriteTile(tiff, tile.data(), static_cast<std::uint32_t>(left),
                      static_cast<std::uint32_t>(top), 0, 0);
      }
    }
  } else {
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * samples);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        for (int c = 0; c < samples; ++c)
          row[static_cast<std::size_t>(x) * samples + c] = sample(x, y, c);
      }
      TIFFWriteScanline(tiff, row.data(), static_cast<std::uint32_t>(y), 0);
    }
  }
  // Closing writes out the remaining data and the directory, so the file is read back after it.
  TIFFClose(tiff);
  std::ifstream file(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  FixtureBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  unlink(path);
  return bytes;
}

FixtureBytes LinearRgbProfile() {
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // The three channels share one curve object, so it is freed once.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsUInt32Number size = 0;
  // With no buffer the call just reports the size needed; the second call fills the vector.
  cmsSaveProfileToMem(profile, nullptr, &size);
  FixtureBytes bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  cmsFreeToneCurve(linear);
  return bytes;
}
