// The readers linked into the program that uses them (the tests, the tools, the module).
#include <unistd.h>

#include <array>

#include "companions/common/bmp_reader.h"
#include "companions/common/gif_reader.h"
#include "companions/common/image_readers.h"
#include "companions/common/jpeg_reader.h"
#include "companions/common/png_profile_reader.h"
#include "companions/common/source_formats.h"
#include "companions/common/source_input.h"
#include "companions/common/tiff_reader.h"
#include "companions/common/webp_reader.h"

namespace {

// A reader of a SourceInput, behind the table's entry.
template <std::unique_ptr<SourceImage> (*Open)(SourceInput, const std::string&)>
std::unique_ptr<SourceImage> ThroughInput(int descriptor, std::uint64_t length,
                                          std::span<const std::uint8_t> bytes,
                                          const std::string& name) {
  // A descriptor of 0 or more wins and `bytes` is then ignored; only -1 and the like fall back to
  // the bytes. Open is a template argument, so each instance is a plain function with the
  // signature that the table's pointer needs.
  return Open(descriptor >= 0 ? SourceInput::FromDescriptor(descriptor, length)
                              : SourceInput::FromBytes(bytes),
              name);
}

// libpng reads through stdio or from the bytes, not through a SourceInput.
std::unique_ptr<SourceImage> PngWithProfile(int descriptor, std::uint64_t,
                                            std::span<const std::uint8_t> bytes,
                                            const std::string& name) {
  // The length is dropped here, since OpenPngWithProfile takes none.
  return OpenPngWithProfile(descriptor, bytes, name);
}

// Looked up by exact, case-sensitive name, so a row whose name differs from the sniff's string is
// never found and its files are refused.
constexpr std::array Readers{
    ImageFormatReader{"PNG", PngWithProfile},
    ImageFormatReader{"JPEG", ThroughInput<OpenJpeg>},
    ImageFormatReader{"WebP", ThroughInput<OpenWebp>},
    ImageFormatReader{"GIF", ThroughInput<OpenGif>},
    ImageFormatReader{"BMP", ThroughInput<OpenBmp>},
    ImageFormatReader{"TIFF", ThroughInput<OpenTiff>},
};

}  // namespace

std::span<const ImageFormatReader> ImageFormatReaders() {
  // The span views an array of static storage, so it stays valid for the whole run.
  return Readers;
}

std::unique_ptr<SourceImage> OpenOtherFormat(std::string_view format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name) {
  // "GIF", for example, passes over three rows and calls the fourth row's reader, which owns the
  // descriptor from then on.
  for (const ImageFormatReader& reader : Readers) {
    if (reader.format == format) return reader.open(descriptor, length, bytes, name);
  }
  // No reader took the descriptor, so it is closed here, before the refusal is thrown.
  if (descriptor >= 0) close(descriptor);
  RefuseAsNoImage(name);
}
