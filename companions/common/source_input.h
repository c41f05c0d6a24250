// The bytes of a source image, from a file read through a buffer or from memory, for the
// decoders that pull their input: reads at a position, and the length for those that seek.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

class SourceInput {
 public:
  // The file open at `descriptor`, `length` bytes, from its start; the input owns the
  // descriptor from now on.
  static SourceInput FromDescriptor(int descriptor, std::uint64_t length);
  // `bytes` must outlive the input.
  static SourceInput FromBytes(std::span<const std::uint8_t> bytes);
  SourceInput(SourceInput&& other) noexcept;
  SourceInput& operator=(SourceInput&&) = delete;
  ~SourceInput();

  // Up to `count` bytes from the position on; fewer only at the end (or on a read error).
  std::size_t Read(void* into, std::size_t count);
  // False past the end.
  bool Seek(std::uint64_t position);
  std::uint64_t position() const { return position_; }
  std::uint64_t length() const { return length_; }
  // All the bytes, for an input from memory; empty for a file.
  std::span<const std::uint8_t> memory() const { return bytes_; }

 private:
  SourceInput() = default;
  int descriptor_ = -1;
  std::span<const std::uint8_t> bytes_;
  std::uint64_t length_ = 0;
  std::uint64_t position_ = 0;
  // For a file: bytes read ahead, from bufferStart_.
  std::vector<std::uint8_t> buffer_;
  std::uint64_t bufferStart_ = 0;
};
