// The readers from their module, loaded on the first file that needs them: beside the program
// in a build tree, under the library directory once installed (TARVENOX_IMAGE_READERS_DIR,
// relative to the program's directory). It is opened through the safe open and mapped through
// that descriptor, so that what was opened is what is loaded.
#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/image_readers.h"

namespace {

constexpr const char* ModuleName = "tarvenox-image-readers.so";

ImageReadersOpen LoadModule(const std::string& name) {
  std::error_code error;
  const std::filesystem::path here =
      std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  for (const std::filesystem::path& candidate :
       {here / ModuleName, here / TARVENOX_IMAGE_READERS_DIR / ModuleName}) {
    if (!IsRegularFile(candidate.string())) continue;
    HostFile file = HostFile::OpenRegular(candidate.string());
    const int descriptor = file.Release();
    void* module =
        dlopen(("/proc/self/fd/" + std::to_string(descriptor)).c_str(), RTLD_NOW | RTLD_LOCAL);
    close(descriptor);
    if (!module) throw Failure(name + ": " + dlerror());
    auto number =
        reinterpret_cast<ImageReadersInterface>(dlsym(module, ImageReadersInterfaceEntry));
    auto open = reinterpret_cast<ImageReadersOpen>(dlsym(module, ImageReadersEntry));
    if (!number || number() != TARVENOX_IMAGE_READERS_INTERFACE || !open) {
      throw Failure(name + ": " + candidate.string() + " was built for another build of tarvenox");
    }
    return open;
  }
  throw Failure(name + ": the converter's image readers (" + std::string(ModuleName) +
                ") are missing; reinstall tarvenox");
}

}  // namespace

std::unique_ptr<SourceImage> OpenOtherFormat(ImageFormat format, int descriptor,
                                             std::uint64_t length,
                                             std::span<const std::uint8_t> bytes,
                                             const std::string& name) {
  static ImageReadersOpen open = nullptr;
  if (!open) {
    try {
      open = LoadModule(name);
    } catch (...) {
      if (descriptor >= 0) close(descriptor);
      throw;
    }
  }
  return std::unique_ptr<SourceImage>(
      open(static_cast<int>(format), descriptor, length, bytes.data(), bytes.size(), &name));
}
