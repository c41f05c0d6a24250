/*
 * Opens host files as descriptors of regular files and reads them, turning system errors into a
 * Failure that starts with the path. Opens go through OpenRegularHostFile, which reuses one
 * descriptors directory per process; a HostFile then owns its descriptor until it is destroyed,
 * moved from or released. ReadUpTo, ReadExactly and ExpectEnd advance the file position, while
 * ReadAt leaves it alone. Taking Length, reading that many bytes with ReadExactly and ending with
 * ExpectEnd notices a file that shrank or grew meanwhile.
 */
#include "companions/common/host_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "companions/common/failure.h"
#include "platform/files/safe_open.h"

std::string ErrnoText(int error) {
  return std::strerror(error);
}

namespace {

// The descriptors directory, held for the life of the process, as every open goes through it.
struct ProcessDescriptors {
  // Set at the first open; a fork copies it unchanged, so in a child it no longer equals getpid().
  pid_t owner = getpid();
  int descriptors = OpenProcessDescriptors();
};

}  // namespace

OpenedRegular OpenRegularHostFile(const std::string& path, int access) {
  static const ProcessDescriptors held;
  if (getpid() == held.owner) return OpenRegularFile(path, AT_FDCWD, held.descriptors, access);
  // A child made by fork: the held directory is its parent's /proc/PID/fd, whose numbers name
  // other files, so the child opens its own for this open.
  const int own = OpenProcessDescriptors();
  const OpenedRegular opened = OpenRegularFile(path, AT_FDCWD, own, access);
  if (own >= 0) close(own);
  return opened;
}

namespace {

OpenedRegular Open(const std::string& path) {
  return OpenRegularHostFile(path);
}

}  // namespace

HostFile HostFile::OpenRegular(const std::string& path) {
  const OpenedRegular opened = Open(path);
  if (opened.notRegular) throw Failure(path + ": not a regular file");
  if (opened.descriptor < 0) throw Failure(path + ": " + ErrnoText(opened.error));
  return HostFile(path, opened.descriptor);
}

// An open that fails for another reason, such as missing permission, gives false too.
bool IsRegularFile(const std::string& path) {
  const OpenedRegular opened = Open(path);
  if (opened.descriptor >= 0) close(opened.descriptor);
  return opened.descriptor >= 0;
}

// Leaves -1 behind, so that only the new owner closes the descriptor.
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
    // One read may return less than asked: after 10 of 16 bytes, the next asks for 6 at bytes +
    // 10.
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

std::size_t HostFile::ReadAt(void* into, std::size_t count, std::uint64_t offset) {
  auto* bytes = static_cast<unsigned char*>(into);
  std::size_t done = 0;
  while (done < count) {
    // pread moves no file position, so the offset itself must advance by `done`.
    const ssize_t got =
        pread(descriptor_, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw Failure(path_ + ": " + ErrnoText(errno));
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void HostFile::ExpectEnd() {
  unsigned char beyond;
  if (ReadUpTo(&beyond, 1) != 0) throw Failure(path_ + ": changed while it was read");
}

int HostFile::Release() {
  return std::exchange(descriptor_, -1);
}
