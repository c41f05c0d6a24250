/*
 * Gives one read position over either a file or bytes in memory; a descriptor of -1 marks the
 * memory form. File reads pass through a buffer filled with pread at the position, so a seek only
 * moves the position and bytes already buffered there are used again.
 */
#include "companions/common/source_input.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace {

constexpr std::size_t BufferBytes = 64 * 1024;

}  // namespace

SourceInput SourceInput::FromDescriptor(int descriptor, std::uint64_t length) {
  SourceInput input;
  input.length_ = length;
  input.descriptor_ = descriptor;
  return input;
}

SourceInput SourceInput::FromBytes(std::span<const std::uint8_t> bytes) {
  SourceInput input;
  input.bytes_ = bytes;
  input.length_ = bytes.size();
  return input;
}

// The source is left with -1, so that only the new object closes the descriptor.
SourceInput::SourceInput(SourceInput&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      bytes_(other.bytes_),
      length_(other.length_),
      position_(other.position_),
      buffer_(std::move(other.buffer_)),
      bufferStart_(other.bufferStart_) {}

SourceInput::~SourceInput() {
  if (descriptor_ >= 0) close(descriptor_);
}

std::size_t SourceInput::Read(void* into, std::size_t count) {
  auto* to = static_cast<std::uint8_t*>(into);
  if (count == 0) return 0;
  if (descriptor_ < 0) {
    if (position_ >= length_) return 0;
    const std::size_t got =
        static_cast<std::size_t>(std::min<std::uint64_t>(count, length_ - position_));
    std::memcpy(to, bytes_.data() + position_, got);
    position_ += got;
    return got;
  }
  std::size_t done = 0;
  while (done < count) {
    // A read may span fills: with 65536 bytes buffered from 0, 1000 bytes at 65000 take 536 here
    // and 464 after a refill.
    if (position_ >= bufferStart_ && position_ < bufferStart_ + buffer_.size()) {
      const std::size_t offset = static_cast<std::size_t>(position_ - bufferStart_);
      const std::size_t got = std::min(count - done, buffer_.size() - offset);
      std::memcpy(to + done, buffer_.data() + offset, got);
      done += got;
      position_ += got;
      continue;
    }
    buffer_.resize(BufferBytes);
    ssize_t got = 0;
    do {
      got = pread(descriptor_, buffer_.data(), buffer_.size(), static_cast<off_t>(position_));
    } while (got < 0 && errno == EINTR);
    bufferStart_ = position_;
    // Emptied on an error or at the end, so that old bytes are not taken for those at the new
    // start.
    buffer_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (got <= 0) break;
  }
  return done;
}

bool SourceInput::Seek(std::uint64_t position) {
  // The length itself is a valid position, the end.
  if (position > length_) return false;
  position_ = position;
  return true;
}
