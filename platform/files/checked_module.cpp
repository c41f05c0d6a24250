#include "platform/files/checked_module.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/files/safe_open.h"

namespace {

// What is wrong with the file at `descriptor` (`length` bytes) as a shared object the dynamic
// loader maps, or null: the header, the program headers and every loaded segment must lie
// inside the file. The loader maps a truncated one all the same, and the process dies of
// SIGBUS at its first touch past the end.
const char* SharedObjectFault(int descriptor, long long length) {
  ElfW(Ehdr) header;
  if (pread(descriptor, &header, sizeof header, 0) != static_cast<ssize_t>(sizeof header)) {
    return "is too short to be a module";
  }
  if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
      header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) ||
      header.e_type != ET_DYN || header.e_phentsize != sizeof(ElfW(Phdr))) {
    return "is not a shared object of this machine";
  }
  const auto size = static_cast<unsigned long long>(length);
  const auto within = [size](unsigned long long offset, unsigned long long bytes) {
    return offset <= size && bytes <= size - offset;
  };
  if (!within(header.e_phoff,
              static_cast<unsigned long long>(header.e_phnum) * header.e_phentsize) ||
      !within(header.e_shoff,
              static_cast<unsigned long long>(header.e_shnum) * header.e_shentsize)) {
    return "is cut short";
  }
  std::vector<ElfW(Phdr)> segments(header.e_phnum);
  const auto bytes = static_cast<ssize_t>(segments.size() * sizeof(ElfW(Phdr)));
  if (pread(descriptor, segments.data(), static_cast<std::size_t>(bytes),
            static_cast<off_t>(header.e_phoff)) != bytes) {
    return "cannot be read";
  }
  for (const ElfW(Phdr) & segment : segments) {
    if (segment.p_type == PT_LOAD && !within(segment.p_offset, segment.p_filesz)) {
      return "is cut short";
    }
  }
  return nullptr;
}

// Opens `path` as a regular file that holds a whole shared object and maps it through its
// descriptor, so that what was looked at is what is loaded.
void OpenModule(CheckedModule& module) {
  const int processDescriptors = OpenProcessDescriptors();
  const OpenedRegular opened = OpenRegularFile(module.path, AT_FDCWD, processDescriptors);
  if (processDescriptors >= 0) close(processDescriptors);
  if (opened.descriptor < 0) {
    if (opened.notRegular) {
      module.refusal = "is not a regular file";
    } else if (opened.error != ENOENT && opened.error != ENOTDIR) {
      module.refusal = std::strerror(opened.error);
    }
    return;
  }
  if (const char* fault = SharedObjectFault(opened.descriptor, opened.length)) {
    module.refusal = fault;
  } else {
    const std::string path = "/proc/self/fd/" + std::to_string(opened.descriptor);
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle) module.refusal = dlerror();
  }
  close(opened.descriptor);
}

}  // namespace

CheckedModule LoadCheckedModule(const char* fileName, const char* libraryDir,
                                const char* interfaceEntry, unsigned interfaceNumber) {
  CheckedModule module;
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return module;
  const std::filesystem::path here = program.parent_path();
  for (const std::filesystem::path& candidate : {here / fileName, here / libraryDir / fileName}) {
    module.path = candidate.string();
    OpenModule(module);
    if (!module.handle && module.refusal.empty()) continue;
    break;
  }
  if (!module.handle) return module;
  using Number = unsigned (*)();
  const auto number = reinterpret_cast<Number>(dlsym(module.handle, interfaceEntry));
  // Left loaded: its constructors have run, and nothing of it is called.
  if (!number || number() != interfaceNumber) {
    module.handle = nullptr;
    module.refusal = "was built for another build of tarvenox";
  }
  return module;
}

void* ModuleFunction(const CheckedModule& module, const char* name) {
  return module.handle ? dlsym(module.handle, name) : nullptr;
}
