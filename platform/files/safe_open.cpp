#include "platform/files/safe_open.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>
#include <vector>

int OpenProcessDescriptors() {
  return open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

// The name is first opened as a mere path (O_PATH: nothing of the file is opened, so opening a
// device or a FIFO this way does nothing), the file it leads to is looked at through that
// descriptor, and only a regular file is then opened as asked, through the descriptor
// again: a name swapped meanwhile for a device or a link to one is never opened.
OpenedRegular OpenRegularFile(const std::string& name, int directory, int processDescriptors,
                              int access) {
  const int path = openat(directory, name.c_str(), O_PATH | O_CLOEXEC);
  if (path < 0) return {.error = errno};
  struct stat info;
  if (fstat(path, &info) != 0) {
    const int error = errno;
    close(path);
    return {.error = error};
  }
  if (!S_ISREG(info.st_mode)) {
    close(path);
    return {.error = EACCES, .notRegular = true};
  }
  const int flags = (access & O_ACCMODE) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = -1;
  if (processDescriptors >= 0) {
    char number[16] = {};
    std::to_chars(number, number + sizeof number - 1, path);
    descriptor = openat(processDescriptors, number, flags);
  } else {
    // Without /proc the name is opened again, not through links; it must still lead to the
    // file that was looked at.
    descriptor = openat(directory, name.c_str(), flags | O_NOFOLLOW);
    struct stat opened;
    if (descriptor >= 0 && (fstat(descriptor, &opened) != 0 || opened.st_dev != info.st_dev ||
                            opened.st_ino != info.st_ino)) {
      close(descriptor);
      close(path);
      return {.error = EACCES, .notRegular = true};
    }
  }
  const int error = descriptor < 0 ? errno : 0;
  close(path);
  return {.descriptor = descriptor, .error = error, .length = static_cast<long long>(info.st_size)};
}

std::optional<DirectoryNames> ReadDirectoryNames(const std::string& directory,
                                                 const NameFilter& keep) {
  const int fd = open(directory.empty() ? "." : directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  return ReadDirectoryNamesOf(fd, keep);
}

std::optional<DirectoryNames> ReadDirectoryNamesOf(int fd, const NameFilter& keep) {
  DIR* dir = fdopendir(fd);
  if (!dir) {
    close(fd);
    return std::nullopt;
  }
  std::vector<std::string> names;
  std::vector<unsigned char> types;
  while (dirent* entry = readdir(dir)) {
    if (keep && !keep(entry->d_name)) continue;
    names.emplace_back(entry->d_name);
    types.push_back(entry->d_type);
  }
  closedir(dir);
  return DirectoryNames(std::move(names), std::move(types));
}
