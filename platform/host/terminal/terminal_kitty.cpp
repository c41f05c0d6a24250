#include "platform/host/terminal/terminal_kitty.h"

#include <zlib.h>

#include <algorithm>

#include "platform/host/terminal/terminal_base64.h"
#include "platform/host/terminal/terminal_png.h"

std::string KittyImages::Delete(std::uint32_t id) {
  // Upper-case I: the image's data goes too, not only its placement.
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

std::string KittyImages::Restart(int rows) {
  std::string out = DeleteAll();
  owners_.assign(static_cast<std::size_t>(std::max(rows, 0)), 0);
  return out;
}

bool KittyImages::Crowded(int rows) const {
  int kept = rows;
  for (const Image& image : live_) kept += image.rows;
  return kept > 2 * static_cast<int>(owners_.size());
}

std::string KittyImages::Placed(int firstRow, int rows, std::string_view drawing) {
  const std::uint32_t id = nextId_++;
  std::string out;
  // KittyImage begins each image with "ESC _ G a=T,": the id and the quiet keys go after it.
  static constexpr std::string_view Begin = "\x1b_Ga=T,";
  if (drawing.substr(0, Begin.size()) == Begin) {
    out.append(Begin);
    out += "i=" + std::to_string(id) + ",q=2,C=1,";
    out.append(drawing.substr(Begin.size()));
  } else {
    out.append(drawing);
  }
  const int end = std::min(firstRow + rows, static_cast<int>(owners_.size()));
  for (int row = std::max(firstRow, 0); row < end; ++row) {
    owners_[static_cast<std::size_t>(row)] = id;
  }
  std::erase_if(live_, [&](const Image& image) {
    if (std::find(owners_.begin(), owners_.end(), image.id) != owners_.end()) return false;
    out += Delete(image.id);
    return true;
  });
  live_.push_back(Image{id, rows});
  return out;
}

std::string KittyImages::DeleteAll() {
  std::string out;
  for (const Image& image : live_) out += Delete(image.id);
  live_.clear();
  std::fill(owners_.begin(), owners_.end(), 0);
  return out;
}

namespace {

std::string KittyChunks(const std::string& format, const std::string& data, int columns, int rows);

}  // namespace

std::string KittyImage(const std::uint32_t* pixels, int width, int height, std::size_t pitch,
                       int columns, int rows) {
  // A page of few colours as an indexed PNG: a third of the bytes of its compressed RGB, made in
  // a quarter of the time (docs/figures.md).
  std::vector<std::uint8_t> packed = IndexedPng(pixels, width, height, pitch);
  if (!packed.empty()) {
    return KittyChunks("f=100,s=" + std::to_string(width) + ",v=" + std::to_string(height),
                       Base64(packed.data(), packed.size()), columns, rows);
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
  std::size_t at = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t colour = pixels[static_cast<std::size_t>(y) * pitch + x];
      rgb[at++] = static_cast<std::uint8_t>(colour >> 16);
      rgb[at++] = static_cast<std::uint8_t>(colour >> 8);
      rgb[at++] = static_cast<std::uint8_t>(colour);
    }
  }
  uLongf packedSize = compressBound(static_cast<uLong>(rgb.size()));
  packed.resize(packedSize);
  // zlib's default level: a page of the samples in 27 KiB against 63 at its fastest, for some
  // 10 ms more; over a slow link the bytes cost far more than that.
  if (compress2(packed.data(), &packedSize, rgb.data(), static_cast<uLong>(rgb.size()),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  return KittyChunks("f=24,o=z,s=" + std::to_string(width) + ",v=" + std::to_string(height),
                     Base64(packed.data(), packedSize), columns, rows);
}

namespace {

std::string KittyChunks(const std::string& format, const std::string& data, int columns, int rows) {
  // The protocol takes at most 4096 bytes of data a chunk; every chunk but the last says more
  // follow.
  constexpr std::size_t Chunk = 4096;
  std::string out =
      "\x1b_Ga=T," + format + ",c=" + std::to_string(columns) + ",r=" + std::to_string(rows);
  for (std::size_t start = 0; start < data.size() || start == 0; start += Chunk) {
    const bool more = start + Chunk < data.size();
    if (start > 0) out += "\x1b_G";
    out += start > 0 ? (more ? "m=1;" : "m=0;") : (more ? ",m=1;" : ";");
    out.append(data, start, Chunk);
    out += "\x1b\\";
  }
  return out;
}

}  // namespace
