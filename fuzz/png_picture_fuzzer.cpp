// PNG to picture on hostile bytes: libpng and the converter behind it. The input is
//   byte 0   bit 0: --ega, bit 1: --dither, bit 2: --fit
//   then     the PNG file's bytes.
// Whatever the file claims, the result is a picture the viewer shows and a palette file of
// the form asked for, or one Failure; memory stays within the fuzzer's limit.
#include "companions/common/failure.h"
#include "companions/common/png_reader.h"
#include "fuzz/made_picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ToPictureOptions options = FuzzedOptions(data[0]);
  const std::span<const std::uint8_t> png(data + 1, size - 1);
  try {
    auto reader = PngReader::FromBytes(png, "fuzz.png");
    const SourceHeader header = reader->header();
    const MadePicture made = PictureFromSource(*reader, options, FuzzSourceLimits);
    CheckMadePicture(made, header, options);
  } catch (const Failure&) {
  }
  return 0;
}
