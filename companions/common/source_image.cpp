#include "companions/common/source_image.h"

#include <algorithm>
#include <array>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/image_readers.h"
#include "companions/common/png_reader.h"

namespace {

enum class Format { None, Png, Jpeg, Webp, Gif, Bmp, Tiff };

bool Begins(std::span<const std::uint8_t> start, std::initializer_list<std::uint8_t> magic,
            std::size_t at = 0) {
  return start.size() >= at + magic.size() &&
         std::equal(magic.begin(), magic.end(), start.begin() + at);
}

Format FormatOf(std::span<const std::uint8_t> start) {
  if (Begins(start, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})) return Format::Png;
  if (Begins(start, {0xFF, 0xD8, 0xFF})) return Format::Jpeg;
  if (Begins(start, {'R', 'I', 'F', 'F'}) && Begins(start, {'W', 'E', 'B', 'P'}, 8)) {
    return Format::Webp;
  }
  if (Begins(start, {'G', 'I', 'F', '8', '7', 'a'}) ||
      Begins(start, {'G', 'I', 'F', '8', '9', 'a'})) {
    return Format::Gif;
  }
  // "BM" alone begins many a text; the size of a header BMP files have, after it, makes it one.
  if (Begins(start, {'B', 'M'}) && start.size() >= 16 && start[15] == 0 &&
      (start[14] == 12 || start[14] == 40 || start[14] == 52 || start[14] == 56 ||
       start[14] == 64 || start[14] == 108 || start[14] == 124)) {
    return Format::Bmp;
  }
  // Classic and BigTIFF, either byte order.
  if (Begins(start, {'I', 'I', 42, 0}) || Begins(start, {'M', 'M', 0, 42}) ||
      Begins(start, {'I', 'I', 43, 0}) || Begins(start, {'M', 'M', 0, 43})) {
    return Format::Tiff;
  }
  return Format::None;
}

[[noreturn]] void NotAnImage(const std::string& name) {
  throw Failure(name + ": not an image in a format the converter reads (" + SourceFormats + ")");
}

ImageFormat Other(Format format) {
  switch (format) {
    case Format::Jpeg:
      return ImageFormat::Jpeg;
    case Format::Webp:
      return ImageFormat::Webp;
    case Format::Gif:
      return ImageFormat::Gif;
    case Format::Bmp:
      return ImageFormat::Bmp;
    default:
      return ImageFormat::Tiff;
  }
}

}  // namespace

bool IsSourceImage(std::span<const std::uint8_t> start) {
  return FormatOf(start) != Format::None;
}

std::unique_ptr<SourceImage> OpenSourceImage(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  std::array<std::uint8_t, 16> start{};
  const std::size_t got = file.ReadUpTo(start.data(), start.size());
  const Format format = FormatOf(std::span<const std::uint8_t>(start.data(), got));
  if (format == Format::Png) return PngReader::FromFile(std::move(file));
  if (format == Format::None) NotAnImage(path);
  const std::uint64_t length = file.Length();
  return OpenOtherFormat(Other(format), file.Release(), length, {}, path);
}

std::unique_ptr<SourceImage> SourceImageFromBytes(std::span<const std::uint8_t> bytes,
                                                  const std::string& name) {
  const Format format = FormatOf(bytes);
  if (format == Format::Png) return PngReader::FromBytes(bytes, name);
  if (format == Format::None) NotAnImage(name);
  return OpenOtherFormat(Other(format), -1, 0, bytes, name);
}
