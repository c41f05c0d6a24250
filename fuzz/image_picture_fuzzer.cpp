// An image of any format the converter reads to a picture, on hostile bytes: the format told
// by the contents, each format's decoder and the converter behind it. The input is
//   byte 0   bit 0: --ega, bit 1: --dither, bit 2: --fit
//   then     the file's bytes.
// Whatever the file claims, the result is a picture the viewer shows and a palette file of
// the form asked for, or one Failure naming the file; memory stays within the fuzzer's limit.
#include <string>

#include "companions/common/failure.h"
#include "companions/common/source_image.h"
#include "fuzz/made_picture_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const ToPictureOptions options = FuzzedOptions(data[0]);
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  try {
    auto source = SourceImageFromBytes(file, "fuzz.img");
    const SourceHeader header = source->header();
    const MadePicture made = PictureFromSource(*source, options, FuzzSourceLimits);
    CheckMadePicture(made, header, options);
  } catch (const Failure& failure) {
    FUZZ_CHECK(std::string(failure.what()).rfind("fuzz.img: ", 0) == 0);
  }
  return 0;
}
