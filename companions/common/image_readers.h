// The readers of the formats beside PNG, and of a PNG with an ICC profile or an EXIF block,
// behind one entry. The tests and tools link them in (image_readers_linked.cpp);
// tarvenox-convert loads them as a module when a file of such a format comes
// (image_readers_loaded.cpp), so that their libraries (libjpeg, libwebp, giflib, libtiff and its
// codecs, Little CMS) are not loaded when a plain PNG is converted.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "companions/common/source_image.h"

// The converter's input formats, one row a format: the name of the sniff's row that tells it
// (image/format_sniff.h) and its reader. The PNG row reads a PNG with a profile or an EXIF
// block; a plain one is read before the readers are needed.
struct ImageFormatReader {
  std::string_view format;
  // The image in the file open at `descriptor` (`length` bytes; owned from now on, closed
  // whatever happens), or in `bytes` when the descriptor is -1. Throws Failure naming `name`.
  std::unique_ptr<SourceImage> (*open)(int descriptor, std::uint64_t length,
                                       std::span<const std::uint8_t> bytes,
                                       const std::string& name);
};

// The table, where the readers are linked in.
std::span<const ImageFormatReader> ImageFormatReaders();

// The image in the file of the sniffed `format`, by its row's reader (the arguments as there).
// A format with no row is refused as no image the converter reads.
std::unique_ptr<SourceImage> OpenOtherFormat(std::string_view format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name);

// The module's entry, and the number that tells a module of this build from another.
inline constexpr const char* ImageReadersEntry = "TarvenoxOpenImage";
inline constexpr const char* ImageReadersInterfaceEntry = "TarvenoxImageReadersInterface";
using ImageReadersOpen = SourceImage* (*)(const std::string* format, int descriptor,
                                          std::uint64_t length, const std::uint8_t* bytes,
                                          std::size_t size, const std::string* name);
using ImageReadersInterface = unsigned (*)();
