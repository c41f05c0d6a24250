#include "companions/convert/image_to_picture.h"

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
MadePicture KeepIndices(const SourceHeader& header, std::vector<std::uint8_t> indices,
                        Screen screen, std::uint32_t background) {
  PaletteChoice palette;
  palette.screen = screen;
  for (std::size_t i = 0; i < 16; ++i) {
    const std::uint32_t rgb =
        i < header.palette.size() ? OverBackground(header.palette[i], background) : 0;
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

MadePicture FromRgb(const RgbImage& image, const ToPictureOptions& options) {
  QuantisedImage quantised =
      Quantise(image, options.ega ? Screen::Ega : Screen::Vga, options.dither);
  OrderForScreen(quantised.palette, quantised.used, quantised.indices);
  MadePicture made;
  made.size = {static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)};
  made.picture = EncodeBitImage(image.width, image.height, quantised.indices);
  made.palette = quantised.palette.File();
  return made;
}

}  // namespace

MadePicture PictureFromSource(SourceImage& input, const ToPictureOptions& options,
                              SourceLimits limits) {
  const SourceHeader& header = input.header();
  const PictureSize source{header.width, header.height};
  const auto refusal = SizeRefusal(source);
  if (refusal && !options.fit) throw Failure(input.name() + ": " + *refusal + ": use --fit");
  const PictureSize target = options.fit ? FittedSize(source, options.ega) : source;

  RgbImage image;
  image.width = static_cast<int>(target.width);
  image.height = static_cast<int>(target.height);
  if (target != source) {
    if (source.width > limits.maxSide || source.height > limits.maxSide ||
        std::uint64_t{source.width} * source.height > limits.maxPixels) {
      throw Failure(input.name() + ": " + SizeText(source.width, source.height) + " is more than " +
                    std::to_string(limits.maxPixels) + " pixels or wider or taller than " +
                    std::to_string(limits.maxSide) + ", too big to scale down");
    }
    // A decoder that can decodes at a reduced size, no smaller than the target.
    input.ReduceTo(target.width, target.height);
    const SourceHeader& reduced = input.header();
    if (reduced.width < target.width || reduced.height < target.height) {
      throw Failure(input.name() + ": decoded smaller than asked");
    }
    AreaAverager averager(reduced.width, reduced.height, image.width, image.height);
    input.ReadRgb([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                      const std::uint8_t* pixels) { averager.AddRow(y, x0, step, count, pixels); },
                  options.background);
    image.rgb = averager.Result();
    return FromRgb(image, options);
  }

  // The source is a picture's size: at most 640x480, so it is held whole.
  const std::size_t pixels = std::size_t{source.width} * source.height;
  if (header.indexed) {
    std::vector<std::uint8_t> indices(pixels);
    input.ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* from) {
      std::uint8_t* row = indices.data() + std::size_t{y} * source.width;
      for (std::uint32_t i = 0; i < count; ++i) row[x0 + i * step] = from[i];
    });
    if (std::all_of(indices.begin(), indices.end(), [](std::uint8_t i) { return i < 16; })) {
      return KeepIndices(header, std::move(indices), options.ega ? Screen::Ega : Screen::Vga,
                         options.background);
    }
    image.rgb.resize(pixels * 3);
    std::vector<std::uint32_t> colours(256, 0);
    for (std::size_t i = 0; i < header.palette.size() && i < colours.size(); ++i) {
      colours[i] = OverBackground(header.palette[i], options.background);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint32_t rgb = colours[indices[i]];
      image.rgb[3 * i] = static_cast<std::uint8_t>(rgb >> 16);
      image.rgb[3 * i + 1] = static_cast<std::uint8_t>(rgb >> 8);
      image.rgb[3 * i + 2] = static_cast<std::uint8_t>(rgb);
    }
    return FromRgb(image, options);
  }
  image.rgb.resize(pixels * 3);
  input.ReadRgb(
      [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
          const std::uint8_t* from) {
        std::uint8_t* row = image.rgb.data() + std::size_t{y} * source.width * 3;
        for (std::uint32_t i = 0; i < count; ++i) {
          std::copy(from + 3 * std::size_t{i}, from + 3 * std::size_t{i} + 3,
                    row + 3 * std::size_t{x0 + i * step});
        }
      },
      options.background);
  return FromRgb(image, options);
}

std::vector<std::string> ConvertImageToPicture(const std::string& input, const std::string& output,
                                               const ToPictureOptions& options) {
  const OutputNames names = PlanOutputs(output, options.force);
  const auto source = OpenSourceImage(input);
  const MadePicture made = PictureFromSource(*source, options);
  PendingOutput palette(names.palette, made.palette);
  PendingOutput picture(output, made.picture);
  {
    // Another converter writing the same directory waits here, so that two runs to one name
    // never leave the picture of one beside the palette of the other; the plan is made again
    // on the directory as it is now.
    DirectoryLock lock(std::filesystem::path(output).parent_path().string());
    if (PlanOutputs(output, options.force).palette != names.palette) {
      throw Failure(output + ": the directory changed while converting; convert again");
    }
    CommitTogether(palette, picture);
  }

  std::vector<std::string> notes;
  const std::string name = std::filesystem::path(output).filename().string();
  if (!IsDosName(name)) {
    notes.push_back("the viewer shows " + name + " as " + names.pictureDosName + ", with " +
                    std::filesystem::path(names.palette).filename().string() + " as its palette");
  }
  return notes;
}
