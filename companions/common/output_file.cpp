#include "companions/common/output_file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/stop_cleanup.h"
#include "platform/files/safe_open.h"

namespace {

bool WriteAll(int descriptor, std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = write(descriptor, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    done += static_cast<std::size_t>(wrote);
  }
  return true;
}

// A name of its own length whatever the output's: an output name of up to 255 bytes still
// has a temporary one. The leading dot hides it from the viewer.
std::string TemporaryName(const std::filesystem::path& directory) {
  constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char random[8];
  if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(std::rand());
  }
  std::string name = ".tarvenox-";
  for (unsigned char byte : random) name += Letters[byte % (sizeof Letters - 1)];
  return (directory / name).string();
}

bool Exists(const std::string& path) {
  struct stat status {};
  return lstat(path.c_str(), &status) == 0;
}

}  // namespace

PendingOutput::PendingOutput(const std::string& path, std::span<const std::uint8_t> bytes,
                             bool durable)
    : path_(path), durable_(durable) {
  const std::filesystem::path directory = std::filesystem::path(path).parent_path();
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0; ++attempt) {
    std::string name = TemporaryName(directory);
    // Registered before it is made, and no signal acts between the two.
    StopsHeld held;
    auto removal = std::make_unique<RemovalOnStop>(name, RemovalOnStop::Kind::File);
    // The mode a new file gets, umask and all.
    descriptor = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
      temporary_ = std::move(name);
      removal_ = std::move(removal);
    } else if (errno != EEXIST || attempt == 100) {
      throw Failure(path + ": " + ErrnoText(errno), FailureKind::Output);
    }
  }
  if (!WriteAll(descriptor, bytes)) {
    const int error = errno;
    close(descriptor);
    unlink(temporary_.c_str());
    temporary_.clear();
    throw Failure(path + ": " + ErrnoText(error ? error : EIO), FailureKind::Output);
  }
  // The writing back starts now and is waited for in Flush: the two files of a pair are then
  // on their way to the disk together, and one journal commit covers both.
  if (durable_) (void)sync_file_range(descriptor, 0, 0, SYNC_FILE_RANGE_WRITE);
  descriptor_ = descriptor;
}

// Flushed before the rename, so that after a crash the name holds the old file or the new
// one, never a short one.
void PendingOutput::Flush() {
  if (descriptor_ < 0) return;
  bool written = !durable_ || fdatasync(descriptor_) == 0;
  const int error = errno;
  written = close(descriptor_) == 0 && written;
  descriptor_ = -1;
  if (!written) {
    unlink(temporary_.c_str());
    temporary_.clear();
    throw Failure(path_ + ": " + ErrnoText(error ? error : EIO), FailureKind::Output);
  }
}

PendingOutput::~PendingOutput() {
  if (descriptor_ >= 0) close(descriptor_);
  if (!temporary_.empty()) unlink(temporary_.c_str());
}

// Into place: exchanged with the old file (which the temporary name then holds), or made
// where there was none, or, where the file system cannot exchange, renamed over the old one.
PendingOutput::Placed PendingOutput::Place(bool mayReplace) {
  if (!mayReplace) {
    // The kernel's test of the name and the making of it are one step: a file made there by
    // another program meanwhile is never replaced.
    if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
      return Placed::Created;
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      // A file system without it: a hard link fails the same way on a taken name.
      if (link(temporary_.c_str(), path_.c_str()) == 0) return Placed::Linked;
    }
    if (errno == EEXIST) RefuseToReplace(path_);
    throw Failure(path_ + ": " + ErrnoText(errno), FailureKind::Output);
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
      // Made a directory since it was checked: back, before anything of it is lost.
      struct stat old {};
      if (lstat(temporary_.c_str(), &old) == 0 && S_ISDIR(old.st_mode)) {
        renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
        throw Failure(path_ + ": is a directory", FailureKind::Output);
      }
      return Placed::Exchanged;
    }
    if (errno == ENOENT && !Exists(path_)) {
      if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_NOREPLACE) == 0) {
        return Placed::Created;
      }
      if (errno == EEXIST) continue;  // made meanwhile: exchanged with on the next round
    }
    if (errno == EINVAL || errno == ENOSYS || errno == ENOTSUP) {
      if (rename(temporary_.c_str(), path_.c_str()) == 0) return Placed::Replaced;
    }
    throw Failure(path_ + ": " + ErrnoText(errno), FailureKind::Output);
  }
  throw Failure(path_ + ": " + ErrnoText(EEXIST), FailureKind::Output);
}

void PendingOutput::Unplace(Placed placed) {
  if (placed == Placed::Exchanged) {
    renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
  } else if (placed == Placed::Created) {
    rename(path_.c_str(), temporary_.c_str());
  } else if (placed == Placed::Linked) {
    unlink(path_.c_str());
  }
}

void PendingOutput::Commit(bool mayReplace) {
  Flush();
  CheckReplaceable(path_);
  if (!mayReplace) {
    Place(false);
    // Gone with the rename, or a second name of the output after a link.
    unlink(temporary_.c_str());
    temporary_.clear();
    return;
  }
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    throw Failure(path_ + ": " + ErrnoText(errno), FailureKind::Output);
  }
  temporary_.clear();
}

void CommitTogether(PendingOutput& first, PendingOutput& second, bool mayReplace) {
  first.Flush();
  second.Flush();
  CheckReplaceable(first.path_);
  CheckReplaceable(second.path_);
  {
    StopsHeld held;
    const PendingOutput::Placed placed = first.Place(mayReplace);
    try {
      second.Place(mayReplace);
    } catch (const Failure&) {
      first.Unplace(placed);
      throw;
    }
  }
  // The temporary names now hold the old files, or nothing; they go as they would after a
  // failure.
  unlink(first.temporary_.c_str());
  unlink(second.temporary_.c_str());
  first.temporary_.clear();
  second.temporary_.clear();
}

void CheckReplaceable(const std::string& path) {
  struct stat status {};
  if (lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return;
    throw Failure(path + ": " + ErrnoText(errno), FailureKind::Output);
  }
  if (S_ISDIR(status.st_mode)) throw Failure(path + ": is a directory", FailureKind::Output);
  if (!S_ISREG(status.st_mode) && !S_ISLNK(status.st_mode)) {
    throw Failure(path + ": not a regular file", FailureKind::Output);
  }
}

DirectoryLock::DirectoryLock(const std::string& directory) {
  descriptor_ =
      open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor_ < 0) throw Failure(directory + ": " + ErrnoText(errno), FailureKind::Output);
  // A file system that cannot lock (some network ones) still gets its outputs, unguarded.
  while (flock(descriptor_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

DirectoryLock::~DirectoryLock() {
  close(descriptor_);
}

void RefuseToReplace(const std::string& path) {
  throw Failure(path + ": exists; use --force to replace it", FailureKind::Refused);
}

void RefuseIfTaken(const std::string& path) {
  if (Exists(path)) RefuseToReplace(path);
}

void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes,
                     bool mayReplace) {
  PendingOutput output(path, bytes);
  output.Commit(mayReplace);
}

void WriteIntoOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  const OpenedRegular opened = OpenRegularHostFile(path, O_WRONLY);
  if (opened.notRegular) throw Failure(path + ": not a regular file", FailureKind::Output);
  if (opened.descriptor < 0 && opened.error == ENOENT) {
    PendingOutput(path, bytes, false).Commit();
    return;
  }
  if (opened.descriptor < 0)
    throw Failure(path + ": " + ErrnoText(opened.error), FailureKind::Output);
  const int descriptor = opened.descriptor;
  bool written = ftruncate(descriptor, 0) == 0 && WriteAll(descriptor, bytes);
  int error = errno;
  // What the reader finds after a failure is an empty file, never the start of a PNG.
  if (!written) (void)ftruncate(descriptor, 0);
  if (close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw Failure(path + ": " + ErrnoText(error ? error : EIO), FailureKind::Output);
}
