// PNG files read with libpng a row at a time: the header first, so that the caller can refuse
// a size before any pixel is decoded, then the pixels row by row, so that no more than a row
// of the file is held whatever it claims. Ancillary chunks that could hold compressed text or
// profiles are passed over undecoded, but for the ICC profile and the EXIF block when asked
// (the image readers' PNG reader, which applies them).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "companions/common/source_image.h"

class HostFile;

// Whether the ICC profile (iCCP, decompressed within the chunk limit of 1 MiB) and the EXIF
// block (eXIf) are read, or passed over unread with the other ancillary chunks.
enum class PngChunks { PassOver, KeepProfileAndExif };

class PngReader final : public SourceImage {
 public:
  // Reads as far as the image data; throws Failure (the message begins with `name`).
  // (FromFile is the converter's own, in png_reader_file.cpp, beside the safe open.)
  static std::unique_ptr<PngReader> FromFile(const std::string& path);
  // The same from a file opened already, read from its start.
  static std::unique_ptr<PngReader> FromFile(HostFile file);
  // The file open at `descriptor`, from its start; owned from now on, closed whatever happens.
  static std::unique_ptr<PngReader> FromDescriptor(int descriptor, const std::string& name,
                                                   PngChunks chunks = PngChunks::PassOver);
  // `bytes` must outlive the reader.
  static std::unique_ptr<PngReader> FromBytes(std::span<const std::uint8_t> bytes,
                                              const std::string& name,
                                              PngChunks chunks = PngChunks::PassOver);
  ~PngReader() override;

  const SourceHeader& header() const override;
  const std::string& name() const override;
  // No byte of the file after the last row's is read; for RGB, grey is made RGB and 16 bits
  // rounded to 8.
  void ReadIndices(const SourceRowSink& sink) override;
  void ReadRgb(const SourceRowSink& sink, std::uint32_t background) override;
  // How much of the file has been read so far.
  std::uint64_t bytesRead() const;

  // With PngChunks::KeepProfileAndExif: the profile and the EXIF block (a TIFF structure), empty
  // when the file has none or libpng refused them.
  std::span<const std::uint8_t> iccProfile() const;
  std::span<const std::uint8_t> exif() const;
  // Whether the pixels are grey (with or without alpha), whatever ReadRgb makes of them.
  bool grey() const;
  // Called on each row ReadRgb reads, as RGBA (`count` pixels), before it is laid over the
  // background: a colour conversion. Before reading only.
  using RgbaFilter = std::function<void(std::uint8_t* rgba, std::uint32_t count)>;
  void FilterRgba(RgbaFilter filter);

  struct State;

 private:
  explicit PngReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};
