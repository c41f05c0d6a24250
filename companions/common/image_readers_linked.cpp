// The readers linked into the program that uses them (the tests, the tools, the module).
#include <unistd.h>

#include "companions/common/bmp_reader.h"
#include "companions/common/gif_reader.h"
#include "companions/common/image_readers.h"
#include "companions/common/jpeg_reader.h"
#include "companions/common/png_profile_reader.h"
#include "companions/common/source_input.h"
#include "companions/common/tiff_reader.h"
#include "companions/common/webp_reader.h"

// Settles once where the bytes come from, then moves that one SourceInput into the reader the
// format selects. A descriptor of 0 or more wins over the bytes, and length counts only together
// with a descriptor.
std::unique_ptr<SourceImage> OpenOtherFormat(ImageFormat format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name) {
  // libpng reads through stdio or from the bytes, not through a SourceInput.
  if (format == ImageFormat::PngWithProfile) return OpenPngWithProfile(descriptor, bytes, name);
  SourceInput input = descriptor >= 0 ? SourceInput::FromDescriptor(descriptor, length)
                                      : SourceInput::FromBytes(bytes);
  switch (format) {
    case ImageFormat::Jpeg:
      return OpenJpeg(std::move(input), name);
    case ImageFormat::Webp:
      return OpenWebp(std::move(input), name);
    case ImageFormat::Gif:
      return OpenGif(std::move(input), name);
    case ImageFormat::Bmp:
      return OpenBmp(std::move(input), name);
    case ImageFormat::Tiff:
      return OpenTiff(std::move(input), name);
    // Already returned above; the case stays so that the switch names each enumerator.
    case ImageFormat::PngWithProfile:
      break;
  }
  // Reached only by a number that is no enumerator, which the cast from int in the module's entry
  // lets through. The caller then gets a null image and no Failure.
  return nullptr;
}
