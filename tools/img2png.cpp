// Converts a picture in the bit-image layout to PNG, in the colours the viewer shows it in:
//
//   img2png <picture> [palette] <out.png>
//
// A 48-byte palette gives the 16 colours as VGA triples; a 17-byte one sets the palette
// registers as in the EGA mode; without one the 16 standard colours are used.
#include <png.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "image/bit_image.h"

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Values in the form EgaColour takes. Colour 6 is 20 and not 6, which halves its green from 42 to
// 21 and makes it brown.
constexpr std::array<std::uint8_t, 16> DefaultPaletteRegisters{0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};

// Repeating the top two bits at the bottom spreads 0..63 over the whole of 0..255: 63 gives 255,
// 42 gives 170 and 21 gives 85. Bits above the sixth are dropped.
std::uint8_t Expand6To8(int v) {
  return static_cast<std::uint8_t>((v & 63) << 2 | (v & 63) >> 4);
}

// An EGA colour value rgbRGB: the low three bits add two thirds of a primary, the high three
// one third; as 6-bit intensities 42 and 21.
Rgb EgaColour(int value) {
  auto level = [value](int high, int low) {
    return (value >> high & 1) * 42 + (value >> low & 1) * 21;
  };
  // Red is bits 2 and 5, green 1 and 4, blue 0 and 3. The value 20 has bits 4 and 2 set, so red is
  // 42, green 21 and blue 0.
  return {Expand6To8(level(2, 5)), Expand6To8(level(1, 4)), Expand6To8(level(0, 3))};
}

// Only a file that can't be opened gives nullopt; an empty one gives an empty vector, which as a
// palette Colours refuses by its length.
std::optional<std::vector<std::uint8_t>> ReadWhole(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The length alone decides the kind of palette. A null pointer means the standard colours, while a
// palette of another length gives nullopt.
std::optional<std::array<Rgb, 16>> Colours(const std::vector<std::uint8_t>* palette) {
  std::array<std::uint8_t, 16> registers = DefaultPaletteRegisters;
  std::array<Rgb, 16> colours{};
  if (palette && palette->size() == 48) {
    for (std::size_t i = 0; i < 16; ++i) {
      colours[i] = {Expand6To8((*palette)[3 * i]), Expand6To8((*palette)[3 * i + 1]),
                    Expand6To8((*palette)[3 * i + 2])};
    }
    return colours;
  }
  if (palette && palette->size() == 17) {
    // The cap keeps the reads inside the 17 bytes. Registers past the count keep their defaults: a
    // count of 15 leaves colour 15 at 63, white.
    const std::size_t count = std::min<std::size_t>((*palette)[0], 16);
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint8_t value = (*palette)[1 + i];
      // A value of 128 or more leaves the register at its default; from 64 to 127 only the low six
      // bits count, so 100 sets 36.
      if (value < 128) registers[i] = value & 63;
    }
  } else if (palette) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < 16; ++i) colours[i] = EgaColour(registers[i]);
  return colours;
}

// Expects rgb to hold width * height * 3 bytes, rows from the top with no padding.
bool WritePng(const char* path, std::uint32_t width, std::uint32_t height,
              const std::vector<std::uint8_t>& rgb) {
  FILE* file = std::fopen(path, "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  bool written = false;
  // On an error libpng jumps back here with a value that is not 0, so the block is skipped and the
  // clean-up below still runs. As written is set only after the last libpng call, such a jump
  // finds it false.
  if (info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::uint32_t y = 0; y < height; ++y) {
      png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * width * 3);
    }
    png_write_end(png, info);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing comes first in the condition so that it happens after a failure too, and an error in
  // flushing the last bytes counts as a failed write.
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: img2png <picture> [palette] <out.png>\n");
    return 2;
  }
  const auto image = ReadWhole(argv[1]);
  if (!image) {
    std::fprintf(stderr, "img2png: cannot read %s\n", argv[1]);
    return 1;
  }
  const auto header = ReadBitImageHeader(*image);
  // The size must match the header exactly, so a cut file and one with extra bytes are both
  // refused before decoding.
  if (!header || image->size() != ImageBytes(header->lastColumn, header->lastRow)) {
    std::fprintf(stderr, "img2png: %s is not a picture of the bit-image layout\n", argv[1]);
    return 1;
  }
  std::optional<std::vector<std::uint8_t>> palette;
  if (argc == 4) {
    palette = ReadWhole(argv[2]);
    if (!palette) {
      std::fprintf(stderr, "img2png: cannot read %s\n", argv[2]);
      return 1;
    }
  }
  const auto colours = Colours(palette ? &*palette : nullptr);
  // Colours fails only when it was given a palette, so argv[2] is the palette's name here.
  if (!colours) {
    std::fprintf(stderr, "img2png: %s is neither 17 nor 48 bytes long\n", argv[2]);
    return 1;
  }

  const std::uint32_t width = header->Width();
  const std::uint32_t height = header->Height();
  std::vector<std::uint8_t> indices(static_cast<std::size_t>(width) * height);
  DecodeBitImageRows(*image, static_cast<int>(height), indices.data(), width);
  std::vector<std::uint8_t> rgb;
  rgb.reserve(indices.size() * 3);
  for (std::uint8_t index : indices) {
    // The mask keeps the lookup within the 16 colours.
    const Rgb& colour = (*colours)[index & 15];
    rgb.insert(rgb.end(), colour.begin(), colour.end());
  }
  // The output is the last argument with or without a palette.
  const char* out = argv[argc - 1];
  if (!WritePng(out, width, height, rgb)) {
    std::fprintf(stderr, "img2png: cannot write %s\n", out);
    return 1;
  }
  return 0;
}
