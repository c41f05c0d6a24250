// Reading one regular file of the host, with every failure a Failure that names the file.
#pragma once

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/safe_open.h"

class HostFile {
 public:
  // Opens `path` for reading through the viewer's safe open: only a regular file at that
  // moment, so that no device or FIFO is ever opened, whatever is swapped under the name.
  static HostFile OpenRegular(const std::string& path);
  HostFile(HostFile&& other) noexcept;
  HostFile& operator=(HostFile&&) = delete;
  ~HostFile();

  const std::string& path() const { return path_; }
  std::uint64_t Length() const;
  // Exactly `count` bytes from where the last read ended.
  void ReadExactly(void* into, std::size_t count);
  // Up to `count` bytes: fewer only at the end of the file.
  std::size_t ReadUpTo(void* into, std::size_t count);
  // Up to `count` bytes from `offset`, where the next read begins left unmoved.
  std::size_t ReadAt(void* into, std::size_t count, std::uint64_t offset);
  // Fails when the file holds more than was read: it grew after its length was taken.
  void ExpectEnd();
  // Gives the descriptor up to the caller, who closes it.
  int Release();

 private:
  HostFile(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {}
  std::string path_;
  int descriptor_ = -1;
};

// The safe open (OpenRegularFile) of a host path, through the process's descriptors directory,
// opened once and shared by every open of the companions (and opened afresh in a forked child).
OpenedRegular OpenRegularHostFile(const std::string& path, int access = O_RDONLY);

// Whether `path` opens as a regular file now.
bool IsRegularFile(const std::string& path);

// The text of errno for a message.
std::string ErrnoText(int error);
