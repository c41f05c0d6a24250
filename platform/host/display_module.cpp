/*
 * Finds a display backend's shared object relative to the running executable, loads it and has its
 * exported entry function make the display, which the caller then owns.
 */
#include "platform/host/display_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir) {
  std::error_code error;
  // The link gives the executable's own path, so the search does not depend on the current
  // directory.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return nullptr;
  const std::filesystem::path here = program.parent_path();
  // Beside the program in a build tree; under the library directory once installed.
  for (const std::filesystem::path& candidate : {here / fileName, here / libraryDir / fileName}) {
    if (!std::filesystem::exists(candidate, error)) continue;
    // RTLD_NOW makes unresolved symbols fail here, not in a later call; a failed load ends the
    // search without trying the second place.
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      std::fprintf(stderr, "tarvenox: %s\n", dlerror());
      return nullptr;
    }
    auto make = reinterpret_cast<MakeModuleDisplay>(dlsym(module, entryName));
    if (!make) return nullptr;
    return std::unique_ptr<Display>(make(CurrentDisplayLostAction()));
  }
  return nullptr;
}
