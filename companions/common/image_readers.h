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

#include "companions/common/source_image.h"

enum class ImageFormat : int { Jpeg, Webp, Gif, Bmp, Tiff, PngWithProfile };

// The image in the file open at `descriptor` (`length` bytes; owned from now on, closed
// whatever happens), or in `bytes` when the descriptor is -1. Throws Failure naming `name`.
std::unique_ptr<SourceImage> OpenOtherFormat(ImageFormat format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name);

// The module's entry, and the number that tells a module of this build from another.
inline constexpr const char* ImageReadersEntry = "TarvenoxOpenImage";
inline constexpr const char* ImageReadersInterfaceEntry = "TarvenoxImageReadersInterface";
using ImageReadersOpen = SourceImage* (*)(int format, int descriptor, std::uint64_t length,
                                          const std::uint8_t* bytes, std::size_t size,
                                          const std::string* name);
using ImageReadersInterface = unsigned (*)();
