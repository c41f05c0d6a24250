// The readers as a module that tarvenox-convert loads (see image_readers.h): C entries only,
// everything else hidden.
#include "companions/common/image_readers.h"

extern "C" __attribute__((visibility("default"))) unsigned TarvenoxImageReadersInterface() {
  return TARVENOX_IMAGE_READERS_INTERFACE;
}

// Failures are thrown through to the program: both sides share libstdc++, and exception types
// match by name.
extern "C" __attribute__((visibility("default"))) SourceImage* TarvenoxOpenImage(
    const std::string* format, int descriptor, std::uint64_t length, const std::uint8_t* bytes,
    std::size_t size, const std::string* name) {
  return OpenOtherFormat(*format, descriptor, length, std::span<const std::uint8_t>(bytes, size),
                         *name)
      .release();
}
