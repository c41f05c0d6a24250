#include "companions/common/source_image.h"

#include <algorithm>
#include <array>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/png_reader.h"

namespace {

constexpr std::array<std::uint8_t, 8> PngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

bool IsPng(std::span<const std::uint8_t> start) {
  return start.size() >= PngSignature.size() &&
         std::equal(PngSignature.begin(), PngSignature.end(), start.begin());
}

[[noreturn]] void NotAnImage(const std::string& name) {
  throw Failure(name + ": not an image in a format the converter reads (PNG)");
}

}  // namespace

std::uint32_t OverBackground(std::uint32_t argb, std::uint32_t background) {
  const std::uint32_t opacity = argb >> 24;
  std::uint32_t rgb = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t over = argb >> shift & 0xFF;
    const std::uint32_t under = background >> shift & 0xFF;
    rgb |= (over * opacity + under * (255 - opacity) + 127) / 255 << shift;
  }
  return rgb;
}

bool IsSourceImage(std::span<const std::uint8_t> start) {
  return IsPng(start);
}

std::unique_ptr<SourceImage> OpenSourceImage(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  std::array<std::uint8_t, 16> start{};
  const std::size_t got = file.ReadUpTo(start.data(), start.size());
  const std::span<const std::uint8_t> first(start.data(), got);
  if (IsPng(first)) return PngReader::FromFile(std::move(file));
  NotAnImage(path);
}

std::unique_ptr<SourceImage> SourceImageFromBytes(std::span<const std::uint8_t> bytes,
                                                  const std::string& name) {
  if (IsPng(bytes)) return PngReader::FromBytes(bytes, name);
  NotAnImage(name);
}
