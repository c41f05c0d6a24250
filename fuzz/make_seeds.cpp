// Writes the fuzz targets' seed inputs, made from our own pictures and palettes, into
// <directory>/<target>/: make_fuzz_seeds fuzz/seeds.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "fuzz/fuzz_support.h"
#include "fuzz/wayland_event_records.h"
#include "tests/support/image_fixtures.h"
#include "tests/support/png_fixtures.h"
#include "tests/support/x11_setups.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// main sets this from its argument before the first Seed call, and WaylandSeeds relies on it too.
std::filesystem::path root;

// A rerun replaces a seed of the same name in full. A seed that is renamed here leaves its old
// file behind in the directory.
void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
  const std::filesystem::path directory = root / target;
  std::filesystem::create_directories(directory);
  std::ofstream out(directory / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// In the calls below a part in braces lists its bytes, so {0, 48} is two bytes, while Bytes(80,
// 0xFF) in parentheses is 80 copies of one byte.
Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes joined;
  for (const Bytes& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

// Zero bytes within the view are kept. A plain literal turned into a view ends at its first zero,
// so callers with zeros inside pass a std::string with its length counted out.
Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// Sixteen triples, 48 bytes in all. Entry 5 is 20, 43, 74: the first two values stay within 0 to
// 63, and the third goes past 63 for odd entries, since they get 64 added.
Bytes VgaPalette() {
  Bytes palette;
  for (int i = 0; i < 16; ++i) {
    palette.push_back(static_cast<std::uint8_t>(i * 4));
    palette.push_back(static_cast<std::uint8_t>(63 - i * 4));
    palette.push_back(static_cast<std::uint8_t>(i * 2 + 64 * (i & 1)));
  }
  return palette;
}

// Seventeen bytes: the leading 12, then sixteen entries. Every third entry, from entry 0, has its
// high bit set: entry 3 is 0x83, entry 4 is 63 - 4 = 59.
Bytes EgaPalette() {
  Bytes palette{12};
  for (int i = 0; i < 16; ++i)
    palette.push_back(static_cast<std::uint8_t>(i % 3 ? 63 - i : 0x80 | i));
  return palette;
}

}  // namespace

namespace {

// Values of the Wayland event records, little-endian.
template <typename T>
Bytes Le(T value) {
  // The record gets as many bytes as T has, in the host's byte order, so callers spell out the
  // type: Le<std::uint32_t>(1) is 1, 0, 0, 0 on a little-endian machine, and a plain int of
  // another width would shift all that follows.
  Bytes bytes(sizeof value);
  std::memcpy(bytes.data(), &value, sizeof value);
  return bytes;
}

// Nothing marks the length of a record or separates two of them, so the count, order and widths of
// the values must be what the reader of that kind takes.
Bytes Record(WaylandRecord kind, std::initializer_list<Bytes> values = {}) {
  Bytes bytes{static_cast<std::uint8_t>(kind)};
  for (const Bytes& value : values) bytes.insert(bytes.end(), value.begin(), value.end());
  return bytes;
}

// The US keymap as a compositor sends it, its ending zero byte included.
Bytes UsKeymap() {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", "us", "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  // The string is allocated for the caller, hence the free below, which also accepts null. If the
  // keymap cannot be made, the result is empty and the records built from it carry no keymap
  // bytes.
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  Bytes bytes;
  if (text) bytes.assign(text, text + std::strlen(text) + 1);
  std::free(text);
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return bytes;
}

void WaylandSeeds() {
  using enum WaylandRecord;
  const Bytes keymap = UsKeymap();
  // The claimed size and the carried bytes are set apart, so a record can lie about its size. The
  // carried count has 16 bits and agrees with the bytes only while the text, its zero included, is
  // at most 65,535 bytes long.
  auto keymapRecord = [&](std::uint32_t claimed) {
    return Record(Keymap, {Le<std::uint32_t>(1), Le(claimed),
                           Le(static_cast<std::uint16_t>(keymap.size())), keymap});
  };
  const auto size = static_cast<std::uint32_t>(keymap.size());
  // One keyboard session in the order a compositor sends it: the keymap before any key, the key
  // pressed, repeated and released between Enter and Leave. The 8 in Enter is the byte length of
  // the two 32-bit keys after it, and key 16, held on entry, is the one pressed later.
  const Bytes typing = Join({
      keymapRecord(size),
      Record(RepeatInfo, {Le<std::int32_t>(25), Le<std::int32_t>(600)}),
      Record(Enter, {Bytes{8}, Le<std::uint32_t>(28), Le<std::uint32_t>(16)}),
      Record(Modifiers, {Le<std::uint32_t>(1), Le<std::uint32_t>(0), Le<std::uint32_t>(2),
                         Le<std::uint32_t>(0)}),
      Record(Key, {Le<std::uint32_t>(16), Bytes{1}}),
      Record(RepeatDue),
      Record(Key, {Le<std::uint32_t>(16), Bytes{0}}),
      Record(Leave),
  });
  Seed("wayland_events", "typing", typing);
  // This seed and the next carry the same keymap bytes as the typing seed; they differ from its
  // first record in the claimed size alone.
  Seed("wayland_events", "keymap-size-past-its-file", keymapRecord(size + 4096));
  Seed("wayland_events", "keymap-size-huge", keymapRecord(0xFFFFFFFFu));
  // In xdg-shell a toplevel's configure takes effect with the surface configure that follows, so
  // each of the two has its own. A size of 0 by 0 leaves the choice to the client; the second pair
  // asks for an oversized width and a negative height.
  Seed("wayland_events", "window",
       Join({Record(OutputMode, {Le<std::int32_t>(2560), Le<std::int32_t>(2048)}),
             Record(OutputScale, {Le<std::int32_t>(2)}),
             Record(ToplevelConfigure,
                    {Le<std::int32_t>(0), Le<std::int32_t>(0), Bytes{5}, Le<std::uint32_t>(2)}),
             Record(SurfaceConfigure),
             Record(ToplevelConfigure, {Le<std::int32_t>(100000), Le<std::int32_t>(-1), Bytes{0}}),
             Record(SurfaceConfigure)}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_fuzz_seeds <directory>\n");
    return 2;
  }
  root = argv[1];
  // The function gives the colour, 0 to 15, of the pixel at x, y. The widths fall on both sides of
  // a byte boundary: 9 and 17 pixels need one byte more per plane than 8 and 16 do.
  const Bytes dot = EncodeBitImage(1, 1, [](int, int) { return 15; });
  const Bytes ramp = EncodeBitImage(10, 1, [](int x, int) { return x; });
  const Bytes nine = EncodeBitImage(9, 1, [](int x, int) { return 15 - x; });
  const Bytes checks = EncodeBitImage(17, 5, [](int x, int y) { return (x ^ y) & 15; });
  const Bytes tile = EncodeBitImage(64, 24, [](int x, int y) { return (x / 4 + y / 3) & 15; });
  const Bytes tall = EncodeBitImage(8, 480, [](int, int y) { return y % 16; });
  const Bytes pictures[] = {dot, ramp, nine, checks, tile, tall};
  // This stands where the palette's length would, and no palette bytes follow it. With a palette,
  // that byte is 48 or 17, the size of what VgaPalette or EgaPalette returns.
  const Bytes noPalette{255};

  int n = 0;
  // A show_image seed is a mode byte (0 for VGA, 1 for EGA), the palette's length, the palette and
  // the picture; bit_image takes the mode byte and the picture alone.
  for (const Bytes& picture : pictures) {
    const std::string name = "picture" + std::to_string(n++);
    Seed("show_image", name + "-vga", Join({{0}, noPalette, picture}));
    Seed("show_image", name + "-vga-palette", Join({{0, 48}, VgaPalette(), picture}));
    Seed("show_image", name + "-ega-palette", Join({{1, 17}, EgaPalette(), picture}));
    Seed("bit_image", name, Join({{0}, picture}));
    Seed("bit_image", name + "-ega", Join({{1}, picture}));
  }
  // One byte more and one byte less than the ramp's header calls for.
  Bytes longer = ramp;
  longer.push_back(0);
  Bytes shorter = ramp;
  shorter.pop_back();
  Seed("show_image", "too-long", Join({{0}, noPalette, longer}));
  Seed("show_image", "too-short", Join({{0}, noPalette, shorter}));
  // Four zero bytes are the header of a 1x1 picture, whose pixel bytes are left out.
  Seed("show_image", "header-only", Join({{0}, noPalette, {0, 0, 0, 0}}));
  Seed("show_image", "wrong-palette", Join({{1, 48}, VgaPalette(), ramp}));
  // A header holds width - 1 and height - 1, each 16 bits with the low byte first: 0x0280 is 640,
  // so this picture is 641 pixels wide, one more than the widest used elsewhere.
  Seed("bit_image", "too-wide", Join({{0}, {0x80, 0x02, 0, 0}, Bytes(80, 0xFF)}));

  // Pictures at the limits: the largest counts shown (65,518 and 65,286), lengths the header
  // rules out (65,521 and 65,535: no header asks for either), the smallest counts above the
  // limit (65,522, and 65,526, the only one within the screen), and 640x205, whose count does
  // not fit 16 bits, at 65,536 bytes.
  auto bands = [](int x, int y) { return (x / 8 + y) & 15; };
  const Bytes largest = EncodeBitImage(304, 431, bands);
  const Bytes wide = EncodeBitImage(640, 204, bands);
  const Bytes tower = EncodeBitImage(272, 480, bands);
  // The header still says 304x431; the bytes added at the end are 0x5A.
  Bytes pastTheLargest = largest;
  pastTheLargest.resize(65521, 0x5A);
  // The counts follow from four planes of whole bytes per row, plus 6: 304 pixels are 38 bytes,
  // and 38 * 4 * 431 + 6 = 65,518. For 640x205 that gives 65,606, which cut to 16 bits would be
  // 70. Header takes the last column and row, not the width and height, so 280x468 is written 279,
  // 467.
  const std::pair<const char*, Bytes> limits[] = {
      {"limit-65518-304x431", largest},
      {"limit-65286-640x204", wide},
      {"limit-65286-272x480", tower},
      {"limit-65521-304x431-long", pastTheLargest},
      {"limit-65522-1x16379", Header(0, 16378, 65522)},
      {"limit-65526-280x468", Header(279, 467, 65526)},
      {"limit-65535-280x468-long", Header(279, 467, 65535)},
      {"limit-65536-640x205", Header(639, 204, 65536)},
  };
  // The {0, 255} for picture_png is the same two bytes as {0} and noPalette for show_image.
  for (const auto& [name, picture] : limits) {
    Seed("show_image", name, Join({{0}, noPalette, picture}));
    Seed("bit_image", name, Join({{0}, picture}));
    Seed("picture_png", name, Join({{0, 255}, picture}));
  }
  Seed("show_image", "limit-65286-272x480-ega", Join({{1}, noPalette, tower}));
  Seed("bit_image", "limit-65286-272x480-ega", Join({{1}, tower}));
  // Headers at the most rows their width allows, and one byte past it.
  Seed("fitted_image", "limit-640x204", Join({{0}, {0x7F, 0x02, 203, 0}, Bytes(320, 0x3C)}));
  // The bytes after a header are one row of four planes: 304 / 8 * 4 = 152 here, 320 for 640
  // pixels and 136 for 272. The leading byte is 1 in the EGA seeds, 2 in those a byte too long and
  // 4 in the one too short; the row itself stays whole in the long ones.
  Seed("fitted_image", "limit-304x431-long",
       Join({{2}, {0x2F, 0x01, 0xAE, 0x01}, Bytes(152, 0xC3)}));
  Seed("fitted_image", "limit-272x480-ega",
       Join({{1}, {0x0F, 0x01, 0xDF, 0x01}, Bytes(136, 0x96)}));

  Seed("fitted_image", "dot", Join({{0}, {0, 0, 0, 0}, {0x80, 0, 0x80, 0}}));
  // The header is that of limit-640x204, 0xCB being 203; the row's fill differs.
  Seed("fitted_image", "full-width", Join({{0}, {0x7F, 0x02, 0xCB, 0}, Bytes(320, 0xA5)}));
  Seed("fitted_image", "tall-ega", Join({{1}, {7, 0, 0xDF, 0x01}, {0x81, 0x42, 0x24, 0x18}}));
  Seed("fitted_image", "one-too-many", Join({{2}, {9, 0, 1, 0}, {1, 2, 3, 4, 5, 6, 7, 8}}));
  Seed("fitted_image", "one-too-few", Join({{4}, {9, 0, 1, 0}, {8, 7, 6, 5}}));

  Seed("load_palette", "vga", Join({{0}, VgaPalette()}));
  Seed("load_palette", "ega", Join({{1}, EgaPalette()}));
  Seed("load_palette", "ega-in-vga", Join({{0}, EgaPalette()}));
  Seed("load_palette", "vga-in-ega", Join({{1}, VgaPalette()}));
  Seed("load_palette", "empty", {1});
  // The leading count is 255 instead of 12, yet as many bytes follow as in EgaPalette.
  Seed("load_palette", "ega-count-255", Join({{1}, {255}, Bytes(16, 0x7F)}));

  // PNG files of each kind, small, under the options they exercise.
  auto gradient = [](int x, int y) {
    // Red grows with x, green with y, blue with both: (2, 3) gives 26, 87 and 35, or 0x1A5723.
    // Blue alone is cut to 8 bits.
    return static_cast<std::uint32_t>((x * 13) << 16 | (y * 29) << 8 | ((x + y) * 7 & 0xFF));
  };
  std::vector<std::uint16_t> sixteen;
  // Values 0 to 15 fit a 4-bit sample and stay within the 16 palette entries, so the same samples
  // serve the indexed pictures and the interlaced grey one.
  for (int i = 0; i < 12 * 5; ++i) sixteen.push_back(static_cast<std::uint16_t>(i % 16));
  std::vector<std::uint16_t> greyAlpha;
  // Two samples a pixel, grey then alpha; the last grey is 23 * 9 = 207, which still fits 8 bits.
  for (int i = 0; i < 8 * 3; ++i)
    greyAlpha.insert(greyAlpha.end(), {static_cast<std::uint16_t>(i * 9), 200});
  std::vector<std::uint16_t> rgba16;
  for (int i = 0; i < 6 * 2; ++i)
    rgba16.insert(rgba16.end(), {0xFFFF, static_cast<std::uint16_t>(i * 5000), 0x1234, 0x8000});
  std::vector<std::uint32_t> entries;
  // Sixteen greys. The last is 15 * 0x0F = 0xE1 in each channel, so no channel carries into the
  // next.
  for (std::uint32_t i = 0; i < 16; ++i) entries.push_back(i * 0x0F0F0F);
  const Bytes rgb = MakeRgbPng(20, 10, gradient);
  // The leading byte adds up options, as the seed names show: 1 for EGA, 2 for dithering, 4 for
  // fitting. So 3 is EGA with dithering and 5 is EGA with fitting.
  Seed("png_picture", "rgb", Join({{0}, rgb}));
  Seed("png_picture", "rgb-ega-dither", Join({{3}, rgb}));
  Seed("png_picture", "wide-fit", Join({{4}, MakeRgbPng(700, 6, gradient)}));
  Seed("png_picture", "wide-fit-ega", Join({{5}, MakeRgbPng(700, 6, gradient)}));
  Seed("png_picture", "indexed-16",
       Join({{0}, MakePng(12, 5, {3, 4, false, entries, {}}, sixteen)}));
  // The tRNS list is shorter than the palette: entry 0 is fully transparent, entry 1 about half,
  // and PNG takes the entries past the list as opaque.
  Seed("png_picture", "indexed-tRNS",
       Join({{0}, MakePng(12, 5, {3, 8, false, entries, {0, 128}}, sixteen)}));
  Seed("png_picture", "grey-1",
       Join({{0}, MakePng(12, 5, {0, 1, false, {}, {}}, std::vector<std::uint16_t>(60, 1))}));
  Seed("png_picture", "grey-alpha", Join({{0}, MakePng(8, 3, {4, 8, false, {}, {}}, greyAlpha)}));
  Seed("png_picture", "rgba-16", Join({{0}, MakePng(6, 2, {6, 16, false, {}, {}}, rgba16)}));
  Seed("png_picture", "interlaced", Join({{2}, MakePng(12, 5, {0, 4, true, {}, {}}, sixteen)}));
  Seed("png_picture", "claims-800x600", Join({{4}, PngClaiming(800, 600)}));
  // Sizes at the limits: the largest made as they are, and 280x468, which needs 65,526 bytes,
  // refused and fitted.
  auto flat = [](int x, int y) {
    // Squares of 32 pixels in two colours: (0, 0) is 0x204080 and (32, 0) is 0xE0A040.
    return static_cast<std::uint32_t>((x / 32 + y / 32) % 2 ? 0xE0A040 : 0x204080);
  };
  Seed("png_picture", "limit-304x431", Join({{0}, MakeRgbPng(304, 431, flat)}));
  Seed("png_picture", "limit-640x204", Join({{0}, MakeRgbPng(640, 204, flat)}));
  Seed("png_picture", "limit-272x480-ega", Join({{1}, MakeRgbPng(272, 480, flat)}));
  Seed("png_picture", "limit-280x468", Join({{0}, MakeRgbPng(280, 468, flat)}));

  // Every other format the converter reads, each small, under the options it exercises.
  std::vector<std::uint32_t> argb;
  // The first three columns are partly transparent, the rest opaque. The alpha can be ORed in
  // because red ends at 19 * 13 = 247; a twenty-first column would give 260 and spill into the
  // alpha byte.
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 20; ++x)
      argb.push_back(gradient(x, y) | (x < 3 ? 0x40000000u : 0xFF000000u));
  }
  std::vector<std::uint8_t> indices;
  for (int i = 0; i < 20 * 10; ++i) indices.push_back(static_cast<std::uint8_t>(i % 16));
  // The pixel vector must hold width times height values; the WebP and BMP seeds of this size
  // write the product, 4200, directly.
  const Bytes wideJpeg = MakeJpeg(700, 6, std::vector<std::uint32_t>(700 * 6, 0xFF336699));
  Seed("image_picture", "jpeg", Join({{0}, MakeJpeg(20, 10, argb, {.quality = 80})}));
  Seed("image_picture", "jpeg-wide-fit", Join({{4}, wideJpeg}));
  Seed("image_picture", "jpeg-progressive",
       Join({{2}, MakeJpeg(20, 10, argb, {.quality = 80, .progressive = true})}));
  // Orientation 6 is a quarter turn, so the 20x10 pixels are meant to be seen as 10x20. The same
  // holds for orientation 8 in the TIFF below.
  Seed("image_picture", "jpeg-orientation-6",
       Join({{0}, MakeJpeg(20, 10, argb, {.orientation = 6})}));
  Seed("image_picture", "jpeg-icc",
       Join({{0}, MakeJpeg(20, 10, argb, {.icc = LinearRgbProfile()})}));
  // The pixels come from cmykSamples, so the colour list is empty: 4 * 2 pixels of four samples
  // make 32 bytes.
  Seed("image_picture", "jpeg-cmyk",
       Join({{0}, MakeJpeg(4, 2, {}, {.cmyk = true, .cmykSamples = Bytes(32, 0x80)})}));
  Seed("image_picture", "webp", Join({{0}, MakeWebp(20, 10, argb)}));
  Seed("image_picture", "webp-fit",
       Join({{4}, MakeWebp(700, 6, std::vector<std::uint32_t>(4200, 0xFF102030))}));
  Seed("image_picture", "gif", Join({{0}, MakeGif(20, 10, indices, entries, {.transparent = 3})}));
  Seed("image_picture", "gif-interlaced-animated",
       Join({{0}, MakeGif(20, 10, indices, entries, {.interlaced = true, .secondFrame = true})}));
  Seed("image_picture", "bmp-24", Join({{0}, MakeBmp(20, 10, argb)}));
  Seed("image_picture", "bmp-32-fit",
       Join({{4}, MakeBmp(700, 6, std::vector<std::uint32_t>(4200, 0x80FF0000), 32)}));
  Seed("image_picture", "bmp-4", Join({{0}, MakeIndexedBmp(20, 10, indices, entries, 4)}));
  Seed("image_picture", "bmp-8", Join({{1}, MakeIndexedBmp(20, 10, indices, entries, 8)}));
  Seed("image_picture", "tiff-strips", Join({{0}, MakeTiff(20, 10, argb, {.orientation = 8})}));
  // Twenty columns span two tiles of 16, and TIFF stores tiles whole, so both are padded: in
  // height to 16 rows, and the second in width too.
  Seed("image_picture", "tiff-tiles-alpha",
       Join({{0}, MakeTiff(20, 10, argb, {.tile = 16, .alpha = true})}));
  Seed("image_picture", "tiff-icc",
       Join({{0}, MakeTiff(20, 10, argb, {.icc = LinearRgbProfile()})}));
  Seed("image_picture", "png", Join({{0}, rgb}));
  std::vector<std::uint16_t> rgbSamples;
  // Three samples a pixel, red first, with the alpha dropped: 0xFF1A5723 becomes 0x1A, 0x57, 0x23.
  for (const std::uint32_t c : argb) {
    for (const int shift : {16, 8, 0})
      rgbSamples.push_back(static_cast<std::uint16_t>(c >> shift & 0xFF));
  }
  Seed("image_picture", "png-icc",
       Join({{0}, MakePng(20, 10, {.icc = LinearRgbProfile()}, rgbSamples)}));
  const std::vector<std::uint16_t> indexSamples(indices.begin(), indices.end());
  Seed("image_picture", "png-indexed-interlaced-exif-6",
       Join({{0},
             MakePng(20, 10,
                     {.colourType = 3, .interlaced = true, .palette = entries, .exif = ExifTiff(6)},
                     indexSamples)}));
  // The same picture as limit-280x468, with the fitting option set.
  Seed("png_picture", "limit-280x468-fit", Join({{4}, MakeRgbPng(280, 468, flat)}));

  // Not the palette EgaPalette returns: it has the same 17 bytes of length, but leads with 16 and
  // has all entries alike.
  const Bytes egaPalette = Join({{16}, Bytes(16, 0x3F)});
  Seed("picture_png", "dot", Join({{0, 255}, dot}));
  Seed("picture_png", "checks-vga", Join({{0, 48}, VgaPalette(), checks}));
  Seed("picture_png", "tile-ega", Join({{1, 17}, EgaPalette(), tile}));
  Seed("picture_png", "tall-ega-stretched", Join({{3, 17}, egaPalette, tall}));
  Seed("picture_png", "nine-wrong-palette", Join({{1, 48}, VgaPalette(), nine}));
  Seed("picture_png", "too-long", Join({{0, 255}, longer}));

  // The names fuzzer makes A.IMG, long-name.img and PICS/D.IMG in its scratch directory, so this
  // seed, long-name and slashes name files that exist there.
  Seed("names", "one-file", Text("A.IMG"));
  Seed("names", "all-pictures", Text("*.IMG"));
  // The number is the length with the zero bytes counted, here 5 + 1 + 5. It must follow any
  // change to the text: too small cuts the last word, too large reads past the literal.
  Seed("names", "named-palette", Text(std::string("*.img\0b.pal", 11)));
  Seed("names", "ega-switch", Text(std::string("?.*\0/e", 6)));
  Seed("names", "third-switch", Text(std::string("pics\\*.*\0D\0/E", 13)));
  Seed("names", "drive", Text("x:a?.img"));
  Seed("names", "slashes", Text("PICS/D*.IMG"));
  Seed("names", "no-extension", Text(std::string("*\0PAL.XYZ.Q", 11)));
  // A zero at the very end still starts another word, so this is a blank word and then an empty
  // one.
  Seed("names", "blank", Text(std::string(" \t\0", 3)));
  Seed("names", "long-name", Text("long-name.img"));
  // The first two names differ in case and number and compete for short aliases. The third already
  // has the form of an alias, and the fuzzer requires that no alias share the base of a real DOS
  // name.
  Seed("names", "aliases",
       Text(std::string("photo album 1.jpeg\0Photo Album 2.JPEG\0PHOTOA~1.JPE", 50)));
  // The first word has the accented letter as a single byte, which is not valid UTF-8; the second
  // has the same name in UTF-8.
  Seed("names", "not-utf8", Text(std::string("caf\xe9.img\0caf\xc3\xa9.img\0*.*", 22)));

  // A screen number, then the setup: well formed, and lying about its counts.
  auto setup = [](std::uint8_t number, const X11SetupShape& shape) {
    return Join({Bytes{number}, X11SetupBytes(shape)});
  };
  Seed("x11_setup", "one-screen", setup(0, {}));
  Seed("x11_setup", "third-screen", setup(2, {.screens = 3}));
  Seed("x11_setup", "bgr", setup(0, {.rgb = false}));
  Seed("x11_setup", "formats-claimed", setup(0, {.formats = 255, .formatsSent = 3}));
  // Screen numbers count from 0, so 254 is the last of the 255 screens claimed, while one is sent.
  Seed("x11_setup", "screens-claimed", setup(254, {.screens = 255, .screensSent = 1}));
  Seed("x11_setup", "vendor-claimed", setup(0, {.vendorLength = 65535, .vendorSent = 20}));

  // The screen's number, then records of a kind, a 16-bit length and a reply of that kind:
  // setup, work area, current desktop, keyboard map, modifier map, supported atoms, geometry,
  // window attributes, event, the server's requests.
  auto record = [](std::uint8_t kind, const Bytes& reply) {
    // The kinds count from 0 in the order listed above. The length goes low byte first, so a
    // 36-byte event starts 8, 36, 0; a reply over 65,535 bytes would not match its length.
    const auto length = static_cast<std::uint16_t>(reply.size());
    return Join(
        {Bytes{kind, static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8)},
         reply});
  };
  const auto reply = X11ReplyBytes;
  // The count given is the true number of values. The claimed-values seed calls reply itself to
  // announce 64 values with four sent, and 4096 with one.
  auto property = [&](const std::vector<std::uint32_t>& values) {
    return reply(32, static_cast<std::uint32_t>(values.size()), values);
  };
  auto event = [](std::uint8_t type,
                  std::initializer_list<std::pair<std::size_t, std::uint32_t>> fields) {
    // 36 bytes is the size of xcb_generic_event_t: the 32 of the wire and the full sequence number
    // xcb adds.
    Bytes bytes(36);
    bytes[0] = type;
    // Each field writes four bytes, so its offset may be at most 32. A field at 0 overwrites the
    // type, which is why the key press repeats its type in the low byte, with keycode 8 above it.
    // One field can fill two 16-bit members: 0x18002000 at 20 is width 8192 and, at 22, height
    // 6144.
    for (const auto& [at, value] : fields) std::memcpy(&bytes[at], &value, 4);
    return bytes;
  };
  const Bytes screen = X11SetupBytes({});
  // The work area has four values, enough for one desktop, while the desktop number is 13 below
  // 2^32; four times it does not fit 32 bits.
  Seed("x11_replies", "desktop-far-past",
       Join({Bytes{0}, record(0, screen), record(1, property({0, 0, 1920, 1200})),
             record(2, property({4294967283u}))}));
  // Desktops count from 0, so desktop 1 is the second group of four: 0, 30, 1920, 1170.
  Seed(
      "x11_replies", "second-desktop",
      Join({Bytes{0}, record(0, screen), record(1, property({0, 0, 1920, 1200, 0, 30, 1920, 1170})),
            record(2, property({1}))}));
  Seed("x11_replies", "claimed-values",
       Join({Bytes{0}, record(1, reply(32, 64, {0, 0, 1920, 1200})),
             record(5, reply(32, 4096, {7}))}));
  // Two symbols a key: a and A, Escape, then left Alt and Meta. Counted from keycode 8, the third
  // key is 10, which the modifier map puts in its fourth place, Mod1. After the mapping notice
  // comes another map that claims 255 keys per modifier and carries a single value.
  Seed("x11_replies", "keyboard",
       Join({Bytes{0}, record(3, reply(2, 0, {'a', 'A', 0xff1b, 0, 0xffe9, 0xffe7})),
             record(4, Join({reply(1, 0, {}), Bytes{0, 0, 0, 10, 0, 0, 0, 0}})),
             record(8, event(XCB_KEY_PRESS, {{0, 0x0800u | XCB_KEY_PRESS}})),
             record(8, event(XCB_MAPPING_NOTIFY, {})), record(4, reply(255, 0, {0x0a}))}));
  // Requests of the least that carry a row of the widest window, and no shared memory.
  Seed("x11_replies", "small-requests",
       Join({Bytes{0}, record(9, Bytes{0x06, 0x20, 0, 0, 0}),
             record(8, event(XCB_CONFIGURE_NOTIFY, {{8, 0x400001}, {20, 0x18002000}}))}));
  // 0x400001 is the fake server's window.
  Seed("x11_replies", "window-events",
       Join({Bytes{0}, record(6, reply(0, 0x23282328, {})), record(7, reply(0, 0, {0, 0, 0})),
             record(8, event(XCB_EXPOSE, {{4, 0x400001}, {12, 0x00640064}})),
             record(8, event(XCB_CONFIGURE_NOTIFY, {{8, 0x400001}, {20, 0x23282328}})),
             record(8, event(XCB_FOCUS_OUT, {})),
             record(8, event(XCB_KEYMAP_NOTIFY, {{4, 0xffffffff}})),
             record(8, event(XCB_CLIENT_MESSAGE, {{4, 0x400001}, {8, 1}, {12, 2}})),
             record(8, event(0, {{4, 0x400001}})),
             record(8, event(XCB_DESTROY_NOTIFY, {{8, 0x400001}}))}));
  WaylandSeeds();

  // The kernel's size, then what the terminal answers, pieces cut at zero bytes.
  auto told = [](int columns, int rows, int width, int height, std::string_view answers) {
    Bytes bytes;
    // Each number takes two bytes, low byte first, so 65535 is the largest that can be told.
    for (const int value : {columns, rows, width, height}) {
      bytes.push_back(static_cast<std::uint8_t>(value));
      bytes.push_back(static_cast<std::uint8_t>(value >> 8));
    }
    return Join({bytes, Text(answers)});
  };
  // The zero byte splits the answers, so the cell size comes in the second piece. It reports cells
  // 13 high and 6 wide: 107 columns by 38 rows make 642x494 pixels.
  Seed("terminal_answers", "xterm-vt340",
       told(107, 38, 0, 0,
            std::string("\x1b[?1;0;1024S\x1b[?2;0;1000;1000S\0\x1b[6;13;6t\x1b[?63;1;2;4;6c", 53)));
  Seed("terminal_answers", "most-cells", told(65535, 65535, 0, 0, "\x1b[?62;4c"));
  // The kernel tells no pixel size here, and the product of the sides answered is near 10^16, far
  // past 32 bits.
  Seed("terminal_answers", "huge-area",
       told(128, 49, 0, 0, "\x1b[4;99999999;99999999t\x1b[?2;0;99999999;99999999S\x1b[c"));
  // Each cell side is at the 16-bit limit, so 160 columns alone come to 10,485,600 pixels.
  Seed("terminal_answers", "huge-cells", told(160, 48, 0, 0, "\x1b[6;65535;65535t\r"));
  Seed("terminal_answers", "kernel-pixels", told(1, 1, 65535, 65535, "\x1b[?1;0;1S"));
  return 0;
}
