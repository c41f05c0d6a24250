// Draws the program's icon for the desktop and for its window, with the code of
// platform/host/window_icon.cpp.
//
//   make_icons <out-dir> <size>...
//     writes <out-dir>/<size>x<size>/apps/tarvenox.png for each size (the hicolor theme's
//     layout) and <out-dir>/scalable/apps/tarvenox.svg;
//   make_icons --source <file.cpp> <size>
//     writes the window's icon at that size as the source of WindowIconPixels.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/window_icon.h"

namespace {

// Draws the icon at the sizes asked for and writes it as PNG files with one SVG, or as C++ source.
// The PNG is put together by hand: WritePng packs the rows with zlib, PutChunk frames each part
// with its length and checksum, and this function writes their 32-bit numbers high byte first, as
// PNG wants. The exit status is 2 for bad arguments and 1 for a failed write. Sizes are handled
// one by one, so files written before an error stay.
void PutWord(std::vector<std::uint8_t>& bytes, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8) {
    bytes.push_back(static_cast<std::uint8_t>(word >> shift));
  }
}

void PutChunk(std::vector<std::uint8_t>& png, const char* type,
              const std::vector<std::uint8_t>& data) {
  // The length counts the data alone, without the type or the checksum, so IEND has length 0.
  PutWord(png, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the checksum covers the type and the data but not
  // the length.
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  const uLong crc = crc32(0, png.data() + start, static_cast<uInt>(png.size() - start));
  PutWord(png, static_cast<std::uint32_t>(crc));
}

// An 8-bit RGBA PNG of pixels 0xAARRGGBB.
bool WritePng(const std::filesystem::path& path, int size,
              const std::vector<std::uint32_t>& pixels) {
  std::vector<std::uint8_t> rows;
  for (int y = 0; y < size; ++y) {
    // Every row of a PNG starts with its filter byte, so a 32-pixel icon has rows of 129 bytes,
    // 4128 in all.
    rows.push_back(0);  // no filter
    for (int x = 0; x < size; ++x) {
      const std::uint32_t p = pixels[static_cast<std::size_t>(y * size + x)];
      // The order turns 0xAARRGGBB into the bytes R, G, B, A: 0x80112233 becomes 11 22 33 80.
      for (int shift : {16, 8, 0, 24}) rows.push_back(static_cast<std::uint8_t>(p >> shift));
    }
  }
  // The bound is the worst case, so one call to compress2 has room enough. packedSize goes in as
  // the room and comes out as the length used.
  uLongf packedSize = compressBound(static_cast<uLong>(rows.size()));
  std::vector<std::uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, rows.data(), static_cast<uLong>(rows.size()), 9) !=
      Z_OK) {
    return false;
  }
  // Without this the unused end of the buffer would go into IDAT as well.
  packed.resize(packedSize);

  std::vector<std::uint8_t> header;
  PutWord(header, static_cast<std::uint32_t>(size));
  PutWord(header, static_cast<std::uint32_t>(size));
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, no filter, no interlace
  std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", packed);
  PutChunk(png, "IEND", {});
  // If the file can't be opened the stream is in a failed state, the write does nothing and the
  // function returns false.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  return static_cast<bool>(out);
}

// The pixels as a C++ source, eight to a line.
bool WriteSource(const std::filesystem::path& path, int size) {
  const std::vector<std::uint32_t> pixels = DrawWindowIcon(size);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "// Written by tools/make_icons: the window's icon.\n"
      << "#include \"platform/host/window_icon.h\"\n\n"
      << "const int WindowIconSize = " << size << ";\n"
      << "const std::uint32_t WindowIconPixels[] = {\n";
  char word[16];
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // Each word takes 11 characters and the closing zero, which fits the 16 of the buffer.
    std::snprintf(word, sizeof word, "0x%08X,", static_cast<unsigned>(pixels[i]));
    // The line breaks after pixels 7, 15 and so on. When the count is no multiple of 8, as with
    // the 25 pixels of size 5, the closing brace follows on the same line, which is still valid
    // C++.
    out << (i % 8 == 0 ? "    " : " ") << word << (i % 8 == 7 ? "\n" : "");
  }
  out << "};\n";
  return static_cast<bool>(out);
}

int IconSize(const char* text) {
  // Text that doesn't start with a number gives 0 and is refused by the range; text after the
  // digits is ignored, so 48x counts as 48.
  const int size = std::atoi(text);
  if (size < 1 || size > 1024) {
    std::fprintf(stderr, "make_icons: no icon of size %s\n", text);
    std::exit(2);
  }
  return size;
}

}  // namespace

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] is there when it is compared.
  if (argc < 3 || (std::string(argv[1]) == "--source" && argc != 4)) {
    std::fprintf(stderr, "usage: make_icons <out-dir> <size>... | --source <file.cpp> <size>\n");
    return 2;
  }
  if (std::string(argv[1]) == "--source") return WriteSource(argv[2], IconSize(argv[3])) ? 0 : 1;
  const std::filesystem::path out = argv[1];
  for (int i = 2; i < argc; ++i) {
    const int size = IconSize(argv[i]);
    const std::filesystem::path dir =
        out / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
    // Directories that exist already are no error, so the program can be run again over its own
    // output.
    std::filesystem::create_directories(dir);
    if (!WritePng(dir / "tarvenox.png", size, DrawWindowIcon(size))) {
      std::fprintf(stderr, "make_icons: cannot write %s\n", (dir / "tarvenox.png").c_str());
      return 1;
    }
  }
  // The SVG is written once, after all the sizes, as it fits any of them.
  const std::filesystem::path scalable = out / "scalable" / "apps";
  std::filesystem::create_directories(scalable);
  std::ofstream svg(scalable / "tarvenox.svg", std::ios::binary | std::ios::trunc);
  svg << WindowIconSvg();
  return svg ? 0 : 1;
}
