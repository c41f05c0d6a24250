/*
 * Turns a PNG into a bit image and the 16-colour palette file that goes with it. PictureFromPng
 * settles the size, then averages the pixels down, keeps their indices, or spreads them out as
 * RGB; whatever is not kept as indices passes through FromRgb, which quantises, reorders and
 * encodes. ConvertPngToPicture surrounds this with the output names and commits both files
 * together, holding the directory lock only for the last check and the commit.
 */
#include "companions/convert/png_to_picture.h"

#include <algorithm>
#include <filesystem>

#include "companions/common/area_average.h"
#include "companions/common/failure.h"
#include "companions/common/output_file.h"
#include "companions/convert/output_names.h"
#include "companions/convert/quantise.h"
#include "image/bit_image_encoder.h"
#include "platform/names/names.h"

namespace {

std::string SizeText(std::uint32_t width, std::uint32_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// An indexed source's indices, when all of them are below 16: they become the picture's as
// they are, the palette from the source's.
MadePicture KeepIndices(const PngHeader& header, std::vector<std::uint8_t> indices, Screen screen) {
  // Called only when the target size equals the source's, so the narrowing to int below cannot
  // overflow. OrderForScreen is left out on purpose: it would renumber the indices that this path
  // promises to keep.
  PaletteChoice palette;
  palette.screen = screen;
  for (std::size_t i = 0; i < 16; ++i) {
    // A source palette may hold fewer than 16 colours; the entries it lacks become black. Entries
    // from 16 on are dropped, as no pixel uses them.
    const std::uint32_t rgb = i < header.palette.size() ? header.palette[i] : 0;
    // The casts keep the low byte after each shift: 0x00FF8040 gives 0xFF, then 0x80 out of
    // 0xFF80, then 0x40.
    palette.dac[i] = {Nearest6Bit(static_cast<std::uint8_t>(rgb >> 16)),
                      Nearest6Bit(static_cast<std::uint8_t>(rgb >> 8)),
                      Nearest6Bit(static_cast<std::uint8_t>(rgb))};
    palette.ega[i] = NearestEgaColour(rgb);
  }
  MadePicture made;
  made.size = {header.width, header.height};
  made.picture =
      EncodeBitImage(static_cast<int>(header.width), static_cast<int>(header.height), indices);
  made.palette = palette.File();
  made.keptIndices = true;
  return made;
}

MadePicture FromRgb(const RgbImage& image, const PngToPictureOptions& options) {
  QuantisedImage quantised =
      Quantise(image, options.ega ? Screen::Ega : Screen::Vga, options.dither);
  // Must come before both the encoding and File(): it renumbers palette and indices together, and
  // a picture encoded earlier would point at the old numbering.
  OrderForScreen(quantised.palette, quantised.used, quantised.indices);
  MadePicture made;
  made.size = {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)};
  made.picture = EncodeBitImage(image.width, image.height, quantised.indices);
  made.palette = quantised.palette.File();
  return made;
}

}  // namespace

MadePicture PictureFromPng(PngReader& png, const PngToPictureOptions& options,
                           SourceLimits limits) {
  const PngHeader& header = png.header();
  const PictureSize source{header.width, header.height};
  const auto refusal = SizeRefusal(source);
  // With --fit a refused size is no failure, since FittedSize chooses the target instead.
  if (refusal && !options.fit) throw Failure(png.name() + ": " + *refusal + ": use --fit");
  const PictureSize target = options.fit ? FittedSize(source, options.ega) : source;

  RgbImage image;
  image.width = static_cast<int>(target.width);
  image.height = static_cast<int>(target.height);
  // When FittedSize leaves the size alone, the paths further down still apply, so an indexed
  // source can keep its indices even with --fit.
  if (target != source) {
    // The product is taken in 64 bits: 100000 x 100000 is 10,000,000,000, which would wrap to
    // 1,410,065,408 in 32 bits and could slip under the limit.
    if (source.width > limits.maxSide || source.height > limits.maxSide ||
        std::uint64_t{source.width} * source.height > limits.maxPixels) {
      throw Failure(png.name() + ": " + SizeText(source.width, source.height) + " is more than " +
                    std::to_string(limits.maxPixels) + " pixels or wider or taller than " +
                    std::to_string(limits.maxSide) + ", too big to scale down");
    }
    // Rows go straight into the averager, so the source is not gathered here at full size. Indexed
    // sources come this way too: averaging makes colours that their palette need not contain.
    AreaAverager averager(source.width, source.height, image.width, image.height);
    png.ReadRgb([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                    const std::uint8_t* pixels) { averager.AddRow(y, x0, step, count, pixels); });
    image.rgb = averager.Result();
    return FromRgb(image, options);
  }

  // The source is a picture's size: at most 640x480, so it is held whole.
  const std::size_t pixels = std::size_t{source.width} * source.height;
  if (header.indexed) {
    std::vector<std::uint8_t> indices(pixels);
    // A call may bring only part of a row, as interlaced PNGs need: pixel i belongs in column x0 +
    // i * step, so x0 4, step 8 and count 3 fill columns 4, 12 and 20.
    png.ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                        const std::uint8_t* from) {
      std::uint8_t* row = indices.data() + std::size_t{y} * source.width;
      for (std::uint32_t i = 0; i < count; ++i) row[x0 + i * step] = from[i];
    });
    // The pixels decide, not the palette's length: a 256-colour palette is fine if only its first
    // 16 entries are used, while a single index of 16 or more sends the whole image to the
    // quantiser.
    if (std::all_of(indices.begin(), indices.end(), [](std::uint8_t i) { return i < 16; })) {
      return KeepIndices(header, std::move(indices), options.ega ? Screen::Ega : Screen::Vga);
    }
    image.rgb.resize(pixels * 3);
    for (std::size_t i = 0; i < pixels; ++i) {
      // An index past the palette's end becomes black, matching what KeepIndices does for absent
      // entries.
      const std::uint32_t rgb = indices[i] < header.palette.size() ? header.palette[indices[i]] : 0;
      image.rgb[3 * i] = static_cast<std::uint8_t>(rgb >> 16);
      image.rgb[3 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
      image.rgb[3 * i + 2] = static_cast<std::uint8_t>(rgb);
    }
    return FromRgb(image, options);
  }
  image.rgb.resize(pixels * 3);
  png.ReadRgb([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                  const std::uint8_t* from) {
    // Offsets count three bytes a pixel: in a source 320 wide, row 2 starts at byte 1920.
    std::uint8_t* row = image.rgb.data() + std::size_t{y} * source.width * 3;
    for (std::uint32_t i = 0; i < count; ++i) {
      std::copy(from + 3 * std::size_t{i}, from + 3 * std::size_t{i} + 3,
                row + 3 * std::size_t{x0 + i * step});
    }
  });
  return FromRgb(image, options);
}

std::vector<std::string> ConvertPngToPicture(const std::string& input, const std::string& output,
                                             const PngToPictureOptions& options) {
  // This plan fixes the palette's name for the pending file below; it is compared with a second
  // plan once the lock is held.
  const OutputNames names = PlanOutputs(output, options.force);
  const auto png = PngReader::FromFile(input);
  const MadePicture made = PictureFromPng(*png, options);
  PendingOutput palette(names.palette, made.palette);
  PendingOutput picture(output, made.picture);
  {
    // Another converter writing the same directory waits here, so that two runs to one name
    // never leave the picture of one beside the palette of the other; the plan is made again
    // on the directory as it is now.
    DirectoryLock lock(std::filesystem::path(output).parent_path().string());
    // The pending palette is already bound to the first plan's name, so a different answer now
    // cannot be followed. Throwing here comes before CommitTogether, so neither file is committed.
    if (PlanOutputs(output, options.force).palette != names.palette) {
      throw Failure(output + ": the directory changed while converting; convert again");
    }
    CommitTogether(palette, picture);
  }

  std::vector<std::string> notes;
  const std::string name = std::filesystem::path(output).filename().string();
  // Only a name that is not a DOS name needs the note, because the viewer then shows the picture
  // under another one, and the palette's file name is given beside it.
  if (!IsDosName(name)) {
    notes.push_back("the viewer shows " + name + " as " + names.pictureDosName + ", with " +
                    std::filesystem::path(names.palette).filename().string() + " as its palette");
  }
  return notes;
}
