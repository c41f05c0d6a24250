// Files as DOS gives them to the program, read-only and regular files only. Every failure
// after a good open ends the program with a DOS-like code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/dos/host_paths.h"
#include "platform/machine/machine.h"
#include "platform/system.h"

namespace {

constexpr int DosInvalidHandle = 6;
constexpr int DosSeekError = 25;

int DosCodeOf(int error) {
  switch (error) {
    case ENOENT:
    case ELOOP:
    case ENAMETOOLONG:
      return DosFileNotFound;
    case ENOTDIR:
      return DosPathNotFound;
    case EMFILE:
    case ENFILE:
      return DosTooManyOpenFiles;
    default:
      return DosAccessDenied;
  }
}

// A read that reached the length taken earlier must find the file ending just there: a file
// that grew meanwhile (or was rewritten longer) holds more than the bytes whose length was
// checked. One that shrank already gave a short read.
bool EndsWhereTaken(const FileHandle& file) {
  const off_t position = lseek(file.descriptor, 0, SEEK_CUR);
  if (position < 0) return false;
  if (position < file.lengthTaken) return true;
  struct stat info;
  unsigned char beyond;
  return position == file.lengthTaken && fstat(file.descriptor, &info) == 0 &&
         info.st_size == file.lengthTaken && pread(file.descriptor, &beyond, 1, position) == 0;
}

// The descriptor is no longer the program's: it leaves the machine's open files.
void Forget(int descriptor) {
  Machine* machine = RunningMachine();
  if (!machine) return;
  std::erase_if(machine->openFiles,
                [descriptor](const OpenFileName& open) { return open.descriptor == descriptor; });
}

}  // namespace

FileHandle::~FileHandle() {
  if (descriptor < 0) return;
  Forget(descriptor);
  close(descriptor);
}

int OpenFile(FileHandle& file, std::string_view path) {
  if (file.descriptor >= 0) CloseFile(file);
  std::string hostPath = HostPath(path);
  // Looked at before the open, so that a device or a FIFO is never opened at all; and again
  // after it, in case the name was replaced in between. O_NONBLOCK keeps that open from
  // waiting on a FIFO put there meanwhile.
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0) return DosCodeOf(errno);
  if (!S_ISREG(info.st_mode)) return DosAccessDenied;
  int descriptor = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descriptor < 0) return DosCodeOf(errno);
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(descriptor);
    return DosAccessDenied;
  }
  file.descriptor = descriptor;
  file.lengthTaken = -1;
  const PathParts parts = SplitPath(path);
  TheMachine().openFiles.push_back({descriptor, parts.name + parts.extension});
  return 0;
}

void ReadFile(FileHandle& file, void* destination, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    ssize_t got = read(file.descriptor, bytes + done, count - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) EndProgram(DosReadFault);
    if (got == 0) EndProgram(DiskReadError);
    done += static_cast<std::size_t>(got);
  }
  if (file.lengthTaken >= 0 && !EndsWhereTaken(file)) EndProgram(DosReadFault);
}

void SeekFile(FileHandle& file, std::uint32_t position) {
  if (lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0) EndProgram(DosSeekError);
}

std::uint32_t FileLength(FileHandle& file) {
  struct stat info;
  if (fstat(file.descriptor, &info) != 0) EndProgram(DosAccessDenied);
  file.lengthTaken = info.st_size;
  if (const auto& hook = TheMachine().setup.afterFileLength) hook();
  // A length beyond 32 bits is given as the largest one, so that it never passes for a
  // picture's or a palette's length by wrapping round.
  constexpr auto Largest = std::numeric_limits<std::uint32_t>::max();
  if (info.st_size < 0 || static_cast<unsigned long long>(info.st_size) > Largest) return Largest;
  return static_cast<std::uint32_t>(info.st_size);
}

void CloseFile(FileHandle& file) {
  file.lengthTaken = -1;
  int descriptor = std::exchange(file.descriptor, -1);
  if (descriptor >= 0) Forget(descriptor);
  if (descriptor < 0 || close(descriptor) != 0) EndProgram(DosInvalidHandle);
}
