#include "companions/common/source_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "companions/common/bmp_reader.h"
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
      IsBmpHeaderSize(start[14])) {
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

// Chunks before the image data are looked at no further than this: a file of more is read as
// if it had no profile.
constexpr int MostChunksLookedAt = 256;

// Whether a PNG has an ICC profile (iCCP) or an EXIF block (eXIf) before its image data, from
// the chunk headers alone: `readAt(into, count, offset)` reads up to `count` bytes at `offset`
// and the data between the headers is never read.
template <typename ReadAt>
bool HasProfileOrExif(ReadAt readAt) {
  std::uint64_t at = 8;
  for (int chunk = 0; chunk < MostChunksLookedAt; ++chunk) {
    std::uint8_t head[8];
    if (readAt(head, sizeof head, at) != sizeof head) return false;
    if (std::memcmp(head + 4, "IDAT", 4) == 0) return false;
    if (std::memcmp(head + 4, "iCCP", 4) == 0 || std::memcmp(head + 4, "eXIf", 4) == 0) {
      return true;
    }
    const std::uint32_t length = std::uint32_t{head[0]} << 24 | std::uint32_t{head[1]} << 16 |
                                 std::uint32_t{head[2]} << 8 | head[3];
    at += 12 + std::uint64_t{length};  // the header, the data and the CRC
  }
  return false;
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
  if (format == Format::None) NotAnImage(path);
  if (format == Format::Png) {
    const bool profiled =
        HasProfileOrExif([&file](std::uint8_t* into, std::size_t count, std::uint64_t at) {
          return file.ReadAt(into, count, at);
        });
    if (!profiled) return PngReader::FromFile(std::move(file));
  }
  const std::uint64_t length = file.Length();
  const ImageFormat other = format == Format::Png ? ImageFormat::PngWithProfile : Other(format);
  return OpenOtherFormat(other, file.Release(), length, {}, path);
}

std::unique_ptr<SourceImage> SourceImageFromBytes(std::span<const std::uint8_t> bytes,
                                                  const std::string& name) {
  const Format format = FormatOf(bytes);
  if (format == Format::Png) {
    const bool profiled = HasProfileOrExif(
        [bytes](std::uint8_t* into, std::size_t count, std::uint64_t at) -> std::size_t {
          if (at >= bytes.size()) return 0;
          const std::size_t got = std::min<std::uint64_t>(count, bytes.size() - at);
          std::memcpy(into, bytes.data() + at, got);
          return got;
        });
    if (!profiled) return PngReader::FromBytes(bytes, name);
    return OpenOtherFormat(ImageFormat::PngWithProfile, -1, 0, bytes, name);
  }
  if (format == Format::None) NotAnImage(name);
  return OpenOtherFormat(Other(format), -1, 0, bytes, name);
}
