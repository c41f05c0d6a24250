// The readers from their module, loaded on the first file that needs them: beside the program
// in a build tree, under the library directory once installed (TARVENOX_IMAGE_READERS_DIR,
// relative to the program's directory). It is opened through the safe open and mapped through
// that descriptor, so that what was opened is what is loaded.
#include <unistd.h>

#include "companions/common/failure.h"
#include "companions/common/image_readers.h"
#include "platform/files/checked_module.h"

namespace {

constexpr const char* ModuleName = "tarvenox-image-readers.so";

ImageReadersOpen LoadModule(const std::string& name) {
  const CheckedModule module =
      LoadCheckedModule(ModuleName, TARVENOX_IMAGE_READERS_DIR, ImageReadersInterfaceEntry,
                        TARVENOX_IMAGE_READERS_INTERFACE);
  auto open = reinterpret_cast<ImageReadersOpen>(ModuleFunction(module, ImageReadersEntry));
  if (open) return open;
  if (module.handle) {
    throw Failure(name + ": " + module.path + " was built for another build of tarvenox");
  }
  if (!module.refusal.empty()) throw Failure(name + ": " + module.path + " " + module.refusal);
  throw Failure(name + ": the converter's image readers (" + std::string(ModuleName) +
                ") are missing; reinstall tarvenox");
}

}  // namespace

std::unique_ptr<SourceImage> OpenOtherFormat(std::string_view format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name) {
  static ImageReadersOpen open = nullptr;
  const std::string formatName(format);
  if (!open) {
    try {
      open = LoadModule(name);
    } catch (...) {
      if (descriptor >= 0) close(descriptor);
      throw;
    }
  }
  return std::unique_ptr<SourceImage>(
      open(&formatName, descriptor, length, bytes.data(), bytes.size(), &name));
}
