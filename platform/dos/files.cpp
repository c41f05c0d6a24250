// Files as DOS gives them to the program, read-only and regular files only. Every failure
// after a good open ends the program with a DOS-like code.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <utility>

#include "platform/dos/directory_listing.h"
#include "platform/dos/host_paths.h"
#include "platform/files/safe_open.h"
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

// The directory of the process's own descriptors, held for the run; -1 without /proc.
int OpenFilesDirectory() {
  constexpr int Absent = -2;
  HeldDescriptor& held = TheMachine().selfDescriptors;
  if (held.fd == -1) {
    held.fd = OpenProcessDescriptors();
    if (held.fd < 0) held.fd = Absent;
  }
  return held.fd == Absent ? -1 : held.fd;
}

struct Opened {
  int descriptor = -1;
  int error = 0;  // a DOS code when there is no descriptor
  long long length = 0;
};

// A host file opened for reading only when it is a regular file at that moment (see
// OpenRegularFile), with a failure as DOS reports it.
Opened OpenRegular(const std::string& name, int directory = AT_FDCWD) {
  const OpenedRegular opened = OpenRegularFile(name, directory, OpenFilesDirectory());
  if (opened.descriptor < 0) {
    return {-1, opened.notRegular ? DosAccessDenied : DosCodeOf(opened.error)};
  }
  return {opened.descriptor, 0, opened.length};
}

// Takes an opened file into `file`, and into the machine's open files under `name`, the name
// the program knows it by (no directory).
int Adopt(FileHandle& file, const Opened& opened, std::string name) {
  if (opened.descriptor < 0) return opened.error;
  file.descriptor = opened.descriptor;
  file.length = opened.length;
  TheMachine().openFileNames.push_back({opened.descriptor, std::move(name)});
  return 0;
}

bool NotThere(int error) {
  return error == DosFileNotFound || error == DosAccessDenied;
}

// The descriptor is no longer the program's: it leaves the machine's open files.
void Forget(int descriptor) {
  Machine* machine = RunningMachine();
  if (!machine) return;
  std::erase_if(machine->openFileNames,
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
  const std::size_t directoryLength = DirectoryPartLength(path);
  const std::string directory = HostDirectory(path.substr(0, directoryLength));
  const std::string_view name = path.substr(directoryLength);
  if (name.empty()) return DosFileNotFound;
  const PathParts parts = SplitPath(path);
  const std::string known = parts.name + parts.extension;
  // Where the name as written is missing or not a regular file, the first regular file it
  // names otherwise; the error is the written name's unless that was only missing.
  Opened opened;
  bool first = true;
  LookUpWritten(
      name, [&] { return CurrentNames(directory); },
      [&](const std::string& hostName) {
        const Opened tried = OpenRegular(directory + hostName);
        if (std::exchange(first, false)) {
          opened = tried;
          return tried.descriptor >= 0 || !NotThere(tried.error);
        }
        if (tried.descriptor >= 0) {
          opened = tried;
          return true;
        }
        if (opened.error == DosFileNotFound) opened.error = tried.error;
        return false;
      });
  return Adopt(file, opened, known);
}

int OpenFoundFile(FileHandle& file, const SearchRecord& record) {
  if (file.descriptor >= 0) CloseFile(file);
  const Machine& machine = TheMachine();
  // Through the directory the search read, when it is the one: the walk opens its matches
  // without looking up the directory's path again each time.
  if (machine.searchedDirectory.fd >= 0 && machine.searchedPath == record.hostDirectory) {
    return Adopt(file, OpenRegular(record.hostName, machine.searchedDirectory.fd), record.name);
  }
  return Adopt(file, OpenRegular(record.hostDirectory + record.hostName), record.name);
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
}

std::size_t PeekFile(FileHandle& file, void* destination, std::size_t count) {
  auto* bytes = static_cast<unsigned char*>(destination);
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        pread(file.descriptor, bytes + done, count - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void SeekFile(FileHandle& file, std::uint32_t position) {
  if (lseek(file.descriptor, static_cast<off_t>(position), SEEK_SET) < 0) EndProgram(DosSeekError);
}

std::uint32_t FileLength(FileHandle& file) {
  if (file.descriptor < 0) EndProgram(DosInvalidHandle);
  if (const auto& hook = TheMachine().setup.afterFileLength) hook();
  // A length beyond 32 bits is given as the largest one, so that it never passes for a
  // picture's or a palette's length by wrapping round.
  constexpr auto Largest = std::numeric_limits<std::uint32_t>::max();
  if (file.length < 0 || static_cast<unsigned long long>(file.length) > Largest) return Largest;
  return static_cast<std::uint32_t>(file.length);
}

void CloseFile(FileHandle& file) {
  int descriptor = std::exchange(file.descriptor, -1);
  if (descriptor >= 0) Forget(descriptor);
  if (descriptor < 0 || close(descriptor) != 0) EndProgram(DosInvalidHandle);
}
