// Scaling down by area averaging: each pixel of the result is the mean of the source area it
// covers, source pixels that straddle its edge counted by the part inside.
#pragma once

#include <cstdint>
#include <vector>

class AreaAverager {
 public:
  // A source of sourceWidth x sourceHeight pixels onto targetWidth x targetHeight, neither
  // side larger than the source's; three channels a pixel.
  AreaAverager(std::uint32_t sourceWidth, std::uint32_t sourceHeight, int targetWidth,
               int targetHeight);

  // `count` source pixels of row y, the first in column x0 and each next one `step` columns
  // on; the pixels may arrive in any order, each once.
  void AddRow(std::uint32_t y, std::uint32_t x0, std::uint32_t step, std::uint32_t count,
              const std::uint8_t* rgb);
  // The scaled image, three bytes a pixel, each mean rounded.
  std::vector<std::uint8_t> Result() const;

 private:
  // Where a source column or row falls: the first target it overlaps and how much of it lies
  // in that one, the rest lying in the next (in units of 1 / source length of a target).
  struct Share {
    std::uint32_t target;
    std::uint32_t first;
    std::uint32_t second;
  };
  static std::vector<Share> Shares(std::uint32_t source, std::uint32_t target);

  int targetWidth_;
  int targetHeight_;
  std::uint64_t area_;
  std::vector<Share> columns_;
  std::vector<Share> rows_;
  std::vector<std::uint64_t> row_;
  std::vector<std::uint64_t> sums_;
};
