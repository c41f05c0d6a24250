// PNG files read with libpng a row at a time: the header first, so that the caller can refuse
// a size before any pixel is decoded, then the pixels row by row, so that no more than a row
// of the file is held whatever it claims. Ancillary chunks that could hold compressed text or
// profiles are passed over undecoded.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "companions/common/source_image.h"

class HostFile;

class PngReader final : public SourceImage {
 public:
  // Reads as far as the image data; throws Failure (the message begins with `name`).
  static std::unique_ptr<PngReader> FromFile(const std::string& path);
  // The same from a file opened already, read from its start.
  static std::unique_ptr<PngReader> FromFile(HostFile file);
  // `bytes` must outlive the reader.
  static std::unique_ptr<PngReader> FromBytes(std::span<const std::uint8_t> bytes,
                                              const std::string& name);
  ~PngReader() override;

  const SourceHeader& header() const override;
  const std::string& name() const override;
  // No byte of the file after the last row's is read; for RGB, grey is made RGB and 16 bits
  // rounded to 8.
  void ReadIndices(const SourceRowSink& sink) override;
  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override;
  // How much of the file has been read so far.
  std::uint64_t bytesRead() const;

  struct State;

 private:
  explicit PngReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
