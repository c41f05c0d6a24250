#include "companions/common/source_image.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "companions/common/host_file.h"
#include "companions/common/image_readers.h"
#include "companions/common/png_reader.h"
#include "companions/common/source_formats.h"
#include "image/format_sniff.h"

namespace {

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

// A PNG with neither is read here, without the readers' module and its libraries.
template <typename ReadAt>
bool IsPlainPng(const FormatSniff& format, ReadAt readAt) {
  return format.name == "PNG" && !HasProfileOrExif(readAt);
}

}  // namespace

bool IsSourceImage(std::span<const std::uint8_t> start) {
  return SniffFormat(start) != nullptr;
}

std::unique_ptr<SourceImage> OpenSourceImage(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  std::array<std::uint8_t, FormatSniffBytes> start{};
  const std::size_t got = file.ReadUpTo(start.data(), start.size());
  const FormatSniff* format = SniffFormat(std::span<const std::uint8_t>(start.data(), got));
  if (format == nullptr) RefuseAsNoImage(path);
  if (IsPlainPng(*format, [&file](std::uint8_t* into, std::size_t count, std::uint64_t at) {
        return file.ReadAt(into, count, at);
      })) {
    return PngReader::FromFile(std::move(file));
  }
  const std::uint64_t length = file.Length();
  return OpenOtherFormat(format->name, file.Release(), length, {}, path);
}

std::unique_ptr<SourceImage> SourceImageFromBytes(std::span<const std::uint8_t> bytes,
                                                  const std::string& name) {
  const FormatSniff* format = SniffFormat(bytes);
  if (format == nullptr) RefuseAsNoImage(name);
  if (IsPlainPng(*format,
                 [bytes](std::uint8_t* into, std::size_t count, std::uint64_t at) -> std::size_t {
                   if (at >= bytes.size()) return 0;
                   const std::size_t got = std::min<std::uint64_t>(count, bytes.size() - at);
                   std::memcpy(into, bytes.data() + at, got);
                   return got;
                 })) {
    return PngReader::FromBytes(bytes, name);
  }
  return OpenOtherFormat(format->name, -1, 0, bytes, name);
}
