#include "companions/common/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "platform/dos/safe_open.h"

namespace {

// A stop by SIGINT, SIGTERM or SIGHUP while a temporary file exists removes it first. The
// programs write one or two outputs at a time.
constexpr int MaxPending = 4;
constexpr std::size_t MaxPathBytes = 4096;
char pendingNames[MaxPending][MaxPathBytes];
std::atomic<bool> pendingUsed[MaxPending];

extern "C" void RemovePendingAndStop(int signal) {
  for (int i = 0; i < MaxPending; ++i) {
    if (pendingUsed[i].load()) unlink(pendingNames[i]);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void InstallStopHandlers() {
  static const bool installed = [] {
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, RemovePendingAndStop);
    return true;
  }();
  (void)installed;
}

int Remember(const std::string& temporary) {
  if (temporary.size() >= MaxPathBytes) return -1;
  for (int i = 0; i < MaxPending; ++i) {
    if (!pendingUsed[i].load()) {
      std::memcpy(pendingNames[i], temporary.c_str(), temporary.size() + 1);
      pendingUsed[i].store(true);
      return i;
    }
  }
  return -1;
}

void Forget(const std::string& temporary) {
  for (int i = 0; i < MaxPending; ++i) {
    if (pendingUsed[i].load() && temporary == pendingNames[i]) pendingUsed[i].store(false);
  }
}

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

}  // namespace

PendingOutput::PendingOutput(const std::string& path, std::span<const std::uint8_t> bytes)
    : path_(path) {
  InstallStopHandlers();
  const std::filesystem::path target(path);
  std::string name =
      (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
  const int descriptor = mkostemp(name.data(), O_CLOEXEC);
  if (descriptor < 0) throw Failure(path + ": " + ErrnoText(errno));
  temporary_ = name;
  Remember(temporary_);
  // mkostemp makes the file for its owner alone; an output gets the mode a new file would.
  const mode_t mask = umask(0);
  umask(mask);
  // Flushed before the rename, so that after a crash the name holds the old file or the new
  // one, never a short one.
  bool written = fchmod(descriptor, 0666 & ~mask) == 0 && WriteAll(descriptor, bytes) &&
                 fdatasync(descriptor) == 0;
  const int error = errno;
  written = close(descriptor) == 0 && written;
  if (!written) {
    unlink(temporary_.c_str());
    Forget(temporary_);
    temporary_.clear();
    throw Failure(path + ": " + ErrnoText(error ? error : EIO));
  }
}

PendingOutput::~PendingOutput() {
  if (!temporary_.empty()) {
    unlink(temporary_.c_str());
    Forget(temporary_);
  }
}

void PendingOutput::Commit() {
  if (rename(temporary_.c_str(), path_.c_str()) != 0) {
    const int error = errno;
    unlink(temporary_.c_str());
    Forget(temporary_);
    temporary_.clear();
    throw Failure(path_ + ": " + ErrnoText(error));
  }
  Forget(temporary_);
  temporary_.clear();
}

void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  PendingOutput output(path, bytes);
  output.Commit();
}

void WriteIntoOutputFile(const std::string& path, std::span<const std::uint8_t> bytes) {
  static const int processDescriptors = OpenProcessDescriptors();
  const OpenedRegular opened = OpenRegularFile(path, AT_FDCWD, processDescriptors, O_WRONLY);
  if (opened.notRegular) throw Failure(path + ": not a regular file");
  if (opened.descriptor < 0 && opened.error == ENOENT) {
    WriteOutputFile(path, bytes);
    return;
  }
  if (opened.descriptor < 0) throw Failure(path + ": " + ErrnoText(opened.error));
  const int descriptor = opened.descriptor;
  bool written =
      ftruncate(descriptor, 0) == 0 && WriteAll(descriptor, bytes) && fdatasync(descriptor) == 0;
  int error = errno;
  // What the reader finds after a failure is an empty file, never the start of a PNG.
  if (!written) (void)ftruncate(descriptor, 0);
  if (close(descriptor) != 0 && written) {
    written = false;
    error = errno;
  }
  if (!written) throw Failure(path + ": " + ErrnoText(error ? error : EIO));
}
