#include "companions/common/area_average.h"

#include <algorithm>

std::vector<AreaAverager::Share> AreaAverager::Shares(std::uint32_t source, std::uint32_t target) {
  // Source pixel i spans [i * target, (i + 1) * target) and target pixel j spans
  // [j * source, (j + 1) * source): whole numbers, and since target <= source, a source pixel
  // overlaps one target pixel or two.
  std::vector<Share> shares(source);
  for (std::uint32_t i = 0; i < source; ++i) {
    const std::uint64_t start = std::uint64_t{i} * target;
    const std::uint64_t end = start + target;
    const auto j = static_cast<std::uint32_t>(start / source);
    const std::uint64_t edge = std::uint64_t{j + 1} * source;
    const std::uint64_t first = std::min(end, edge) - start;
    shares[i] = {j, static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(target - first)};
  }
  return shares;
}

AreaAverager::AreaAverager(std::uint32_t sourceWidth, std::uint32_t sourceHeight, int targetWidth,
                           int targetHeight)
    : targetWidth_(targetWidth),
      targetHeight_(targetHeight),
      area_(std::uint64_t{sourceWidth} * sourceHeight),
      columns_(Shares(sourceWidth, static_cast<std::uint32_t>(targetWidth))),
      rows_(Shares(sourceHeight, static_cast<std::uint32_t>(targetHeight))),
      row_(static_cast<std::size_t>(targetWidth + 1) * 3),
      sums_(static_cast<std::size_t>(targetWidth) * static_cast<std::size_t>(targetHeight + 1) *
            3) {}

void AreaAverager::AddRow(std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                          std::uint32_t count, const std::uint8_t* rgb) {
  // Across first, into one target row's worth, then down into the two target rows.
  std::fill(row_.begin(), row_.end(), 0);
  for (std::uint32_t i = 0; i < count; ++i) {
    const Share& column = columns_[x0 + i * step];
    std::uint64_t* to = row_.data() + std::size_t{column.target} * 3;
    for (int c = 0; c < 3; ++c) {
      to[c] += std::uint64_t{rgb[3 * std::size_t{i} + c]} * column.first;
      to[3 + c] += std::uint64_t{rgb[3 * std::size_t{i} + c]} * column.second;
    }
  }
  const Share& row = rows_[y];
  const std::size_t width = static_cast<std::size_t>(targetWidth_) * 3;
  std::uint64_t* first = sums_.data() + std::size_t{row.target} * width;
  for (std::size_t k = 0; k < width; ++k) {
    first[k] += row_[k] * row.first;
    first[width + k] += row_[k] * row.second;
  }
}

std::vector<std::uint8_t> AreaAverager::Result() const {
  // Every target pixel covers source * source units of each axis' scaled space: the whole
  // source area in both.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(targetWidth_) * targetHeight_ * 3);
  for (std::size_t k = 0; k < rgb.size(); ++k) {
    rgb[k] = static_cast<std::uint8_t>((sums_[k] + area_ / 2) / area_);
  }
  return rgb;
}
