// PNG files read with libpng a row at a time: the header first, so that the caller can refuse
// a size before any pixel is decoded, then the pixels row by row, so that no more than a row
// of the file is held whatever it claims. Ancillary chunks that could hold compressed text or
// profiles are passed over undecoded.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct PngHeader {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool indexed = false;  // colour type 3
  // An indexed file's PLTE as 0x00RRGGBB, each entry over black as far as tRNS makes it
  // see-through.
  std::vector<std::uint32_t> palette;
};

// `count` pixels of row y, the first in column x0 and each next one `step` columns on (the
// passes of an interlaced file arrive apart); 1 byte a pixel for indices, 3 for RGB.
using PngRowSink = std::function<void(std::uint32_t y, std::uint32_t x0, std::uint32_t step,
                                      std::uint32_t count, const std::uint8_t* pixels)>;

class PngReader {
 public:
  // Reads as far as the image data; throws Failure (the message begins with `name`).
  static std::unique_ptr<PngReader> FromFile(const std::string& path);
  // `bytes` must outlive the reader.
  static std::unique_ptr<PngReader> FromBytes(std::span<const std::uint8_t> bytes,
                                              const std::string& name);
  ~PngReader();

  const PngHeader& header() const;
  // The name failures begin with.
  const std::string& name() const;
  // Every pixel once, and no byte of the file after the last row's; one of them, once. Indices only
  // for an indexed file; RGB of any file, grey made RGB, 16 bits rounded to 8, alpha laid over
  // black.
  void ReadIndices(const PngRowSink& sink);
  void ReadRgb(const PngRowSink& sink);
  // How much of the file has been read so far.
  std::uint64_t bytesRead() const;

  struct State;

 private:
  explicit PngReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
