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
MadePicture KeepIndices(const SourceHeader& header, PictureSize size,
                        const std::vector<std::uint8_t>& indices, Screen screen,
                        std::uint32_t background) {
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
  made.size = size;
  made.picture =
      EncodeBitImage(static_cast<int>(size.width), static_cast<int>(size.height), indices);
  made.palette = palette.File();
  made.keptIndices = true;
  return made;
}

// Scaled up by repeating pixels (nearest neighbour), which keeps pixel art's hard edges and
// colours; `bytes` a pixel.
std::vector<std::uint8_t> Repeated(const std::vector<std::uint8_t>& pixels, PictureSize from,
                                   PictureSize to, std::size_t bytes) {
  if (from == to) return pixels;
  std::vector<std::uint8_t> result(std::size_t{to.width} * to.height * bytes);
  std::vector<std::size_t> columns(to.width);
  for (std::uint32_t x = 0; x < to.width; ++x) {
    columns[x] = std::uint64_t{x} * from.width / to.width * bytes;
  }
  std::uint8_t* out = result.data();
  for (std::uint32_t y = 0; y < to.height; ++y) {
    const std::uint8_t* row =
        pixels.data() + std::uint64_t{y} * from.height / to.height * from.width * bytes;
    for (std::uint32_t x = 0; x < to.width; ++x, out += bytes) {
      std::copy(row + columns[x], row + columns[x] + bytes, out);
    }
  }
  return result;
}

// The size the picture will have: the source's, the one asked for, or with --fit the largest
// that fits; refused with the size rule's reason when it is none a picture may have.
PictureSize TargetSize(const std::string& name, PictureSize source,
                       const ToPictureOptions& options) {
  if (options.size) {
    const PictureSize asked = SizeAsked(source, *options.size, options.ega);
    if (const auto refusal = SizeRefusal(asked)) {
      throw Failure(name + ": " + *refusal + ": use --fit for the largest size");
    }
    return asked;
  }
  const auto refusal = SizeRefusal(source);
  if (refusal && !options.fit) throw Failure(name + ": " + *refusal + ": use --fit");
  return options.fit ? FittedSize(source, options.ega) : source;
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
  const PictureSize target = TargetSize(input.name(), source, options);
  // Down by area averaging on each side that shrinks, then up by repeating on each that grows.
  const PictureSize averaged{std::min(target.width, source.width),
                             std::min(target.height, source.height)};

  RgbImage image;
  image.width = static_cast<int>(target.width);
  image.height = static_cast<int>(target.height);
  if (averaged != source) {
    if (source.width > limits.maxSide || source.height > limits.maxSide ||
        std::uint64_t{source.width} * source.height > limits.maxPixels) {
      throw Failure(input.name() + ": " + SizeText(source.width, source.height) + " is more than " +
                    std::to_string(limits.maxPixels) + " pixels or wider or taller than " +
                    std::to_string(limits.maxSide) + ", too big to scale down");
    }
    // A decoder that can decodes at a reduced size, no smaller than what is averaged down to.
    input.ReduceTo(averaged.width, averaged.height);
    const SourceHeader& reduced = input.header();
    if (reduced.width < averaged.width || reduced.height < averaged.height) {
      throw Failure(input.name() + ": decoded smaller than asked");
    }
    AreaAverager averager(reduced.width, reduced.height, static_cast<int>(averaged.width),
                          static_cast<int>(averaged.height));
    input.ReadRgb([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
                      const std::uint8_t* pixels) { averager.AddRow(y, x0, step, count, pixels); },
                  options.background);
    image.rgb = Repeated(averager.Result(), averaged, target, 3);
    return FromRgb(image, options);
  }

  // The source is at most the target's size, which is at most 640x480: it is held whole.
  const std::size_t pixels = std::size_t{source.width} * source.height;
  std::vector<std::uint8_t> rgb(pixels * 3);
  if (header.indexed) {
    std::vector<std::uint8_t> indices(pixels);
    input.ReadIndices([&](std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* from) {
      std::uint8_t* row = indices.data() + std::size_t{y} * source.width;
      for (std::uint32_t i = 0; i < count; ++i) row[x0 + i * step] = from[i];
    });
    if (std::all_of(indices.begin(), indices.end(), [](std::uint8_t i) { return i < 16; })) {
      return KeepIndices(header, target, Repeated(indices, source, target, 1),
                         options.ega ? Screen::Ega : Screen::Vga, options.background);
    }
    std::vector<std::uint32_t> colours(256, 0);
    for (std::size_t i = 0; i < header.palette.size() && i < colours.size(); ++i) {
      colours[i] = OverBackground(header.palette[i], options.background);
    }
    for (std::size_t i = 0; i < pixels; ++i) {
      const std::uint32_t colour = colours[indices[i]];
      rgb[3 * i] = static_cast<std::uint8_t>(colour >> 16);
      rgb[3 * i + 1] = static_cast<std::uint8_t>(colour >> 8);
      rgb[3 * i + 2] = static_cast<std::uint8_t>(colour);
    }
  } else {
    input.ReadRgb(
        [&](std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
            const std::uint8_t* from) {
          std::uint8_t* row = rgb.data() + std::size_t{y} * source.width * 3;
          for (std::uint32_t i = 0; i < count; ++i) {
            std::copy(from + 3 * std::size_t{i}, from + 3 * std::size_t{i} + 3,
                      row + 3 * std::size_t{x0 + i * step});
          }
        },
        options.background);
  }
  image.rgb = Repeated(rgb, source, target, 3);
  return FromRgb(image, options);
}

namespace {

// The converting and writing, once the names are planned; with `choose`, `output` and `names`
// are only where the temporary files go, and the names are chosen under the lock.
std::vector<std::string> WritePicture(SourceImage& source, std::string output,
                                      const ToPictureOptions& options, OutputNames names,
                                      const std::function<ChosenOutput()>& choose = {}) {
  const MadePicture made = PictureFromSource(source, options);
  PendingOutput palette(names.palette, made.palette);
  PendingOutput picture(output, made.picture);
  palette.Flush();
  picture.Flush();
  {
    // Another converter writing the same directory waits here, so that two runs to one name
    // never leave the picture of one beside the palette of the other; the plan is made again
    // on the directory as it is now.
    DirectoryLock lock(std::filesystem::path(output).parent_path().string());
    if (choose) {
      ChosenOutput chosen = choose();
      output = std::move(chosen.path);
      names = std::move(chosen.names);
      picture.Retarget(output);
      palette.Retarget(names.palette);
    } else if (PlanOutputs(output, options.force).palette != names.palette) {
      throw Failure(output + ": the directory changed while converting; convert again",
                    FailureKind::Output);
    }
    CommitTogether(palette, picture, options.force);
  }

  std::vector<std::string> notes;
  const std::string name = std::filesystem::path(output).filename().string();
  if (!IsDosName(name)) {
    notes.push_back("the viewer shows " + name + " as " + names.pictureDosName + ", with " +
                    std::filesystem::path(names.palette).filename().string() + " as its palette");
  }
  return notes;
}

}  // namespace

std::vector<std::string> ConvertImageToPicture(const std::string& input, const std::string& output,
                                               const ToPictureOptions& options) {
  // The names first: a refused name costs no decoding.
  const OutputNames names = PlanOutputs(output, options.force);
  return WritePicture(*OpenSourceImage(input), output, options, names);
}

std::vector<std::string> ConvertImageToChosenPicture(const std::string& input,
                                                     const std::string& directory,
                                                     const std::function<ChosenOutput()>& choose,
                                                     const ToPictureOptions& options) {
  // Where the temporary files go until the names are chosen.
  const std::string scratch = (std::filesystem::path(directory) / "CHOSEN").string();
  return WritePicture(*OpenSourceImage(input), scratch, options,
                      OutputNames{scratch + ".PAL", "CHOSEN.IMG"}, choose);
}

std::vector<std::string> ConvertImageToPicture(SourceImage& source, const std::string& output,
                                               const ToPictureOptions& options) {
  return WritePicture(source, output, options, PlanOutputs(output, options.force));
}
