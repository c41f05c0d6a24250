#include "platform/host/terminal/terminal_kitty.h"

#include <algorithm>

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
  // The library begins each image with "ESC _ G a=T,": the id and the quiet keys go after it.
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
