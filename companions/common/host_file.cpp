#include "companions/common/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "companions/common/failure.h"

std::string ErrnoText(int error) {
  return std::strerror(error);
}

HostFile HostFile::OpenRegular(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) throw Failure(path + ": " + ErrnoText(errno));
  if (!S_ISREG(info.st_mode)) throw Failure(path + ": not a regular file");
  const int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) throw Failure(path + ": " + ErrnoText(errno));
  HostFile file(path, descriptor);
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    throw Failure(path + ": not a regular file");
  }
  return file;
}

HostFile::HostFile(HostFile&& other) noexcept
    : path_(std::move(other.path_)), descriptor_(std::exchange(other.descriptor_, -1)) {}

HostFile::~HostFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::uint64_t HostFile::Length() const {
  struct stat info;
  if (fstat(descriptor_, &info) != 0) throw Failure(path_ + ": " + ErrnoText(errno));
  return info.st_size < 0 ? 0 : static_cast<std::uint64_t>(info.st_size);
}

std::size_t HostFile::ReadUpTo(void* into, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got = read(descriptor_, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(path_ + ": " + ErrnoText(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void HostFile::ReadExactly(void* into, std::size_t count) {
  if (ReadUpTo(into, count) != count) throw Failure(path_ + ": changed while it was read");
}

void HostFile::ExpectEnd() {
  unsigned char beyond;
  if (ReadUpTo(&beyond, 1) != 0) throw Failure(path_ + ": changed while it was read");
}

int HostFile::Release() {
  return std::exchange(descriptor_, -1);
}
