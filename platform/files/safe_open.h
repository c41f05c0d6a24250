// The one way a host file is opened: only when it is a regular file at the moment of the open,
// judged by the file itself, never by its name. Needs no run: the viewer's file
// services and the companions both open their files here.
#pragma once

#include <fcntl.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/names/directory_names.h"

struct OpenedRegular {
  int descriptor = -1;      // open as asked (for reading unless told), non-blocking, close-on-exec
  int error = 0;            // errno when there is no descriptor
  bool notRegular = false;  // the name leads to a directory, a device, a FIFO or a socket
  long long length = 0;     // the file's length when it was looked at
};

// The process's own descriptors (/proc/self/fd) opened as a directory, through which a file
// looked at by its O_PATH descriptor is reopened; -1 without /proc. The caller holds it.
int OpenProcessDescriptors();

// Opens `name` (a host path, or a name in `directory` when that is a directory's descriptor)
// for reading, or with `access` (O_WRONLY, O_RDWR), if it is a regular file; nothing is
// truncated. `processDescriptors` is what OpenProcessDescriptors gave, or -1.
OpenedRegular OpenRegularFile(const std::string& name, int directory = AT_FDCWD,
                              int processDescriptors = -1, int access = O_RDONLY);

// Which names of a directory are kept; all when empty.
using NameFilter = std::function<bool(std::string_view)>;

// The names of a host directory ("" for the current one) as DOS sees them, read once, those
// that `keep` takes; nothing when it cannot be read.
std::optional<DirectoryNames> ReadDirectoryNames(const std::string& directory,
                                                 const NameFilter& keep = {});
// The same for a directory open for reading, which it takes over and closes.
std::optional<DirectoryNames> ReadDirectoryNamesOf(int fd, const NameFilter& keep = {});
