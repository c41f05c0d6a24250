// The server's replies, read within the length each came with: any client on the desktop may
// set a root property, and the server chooses every count in a reply, which libxcb's accessors
// trust (a property's value_len, a modifier map's keycodes_per_modifier). Every field, count
// and index is checked here against the bytes that arrived, as unsigned sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

// A reply's bytes as libxcb holds them: its 32-byte head and the 4-byte units its length field
// counts after it. None for no reply.
std::span<const std::uint8_t> ReplyBytes(const void* reply);

class X11Reply {
 public:
  static constexpr std::size_t HeadBytes = 32;

  explicit X11Reply(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Whether there is a reply with all of its head.
  bool Whole() const { return bytes_.size() >= HeadBytes; }
  // The field at `offset`, when the reply holds all of it.
  template <typename T>
  std::optional<T> Field(std::size_t offset) const {
    if (offset > bytes_.size() || sizeof(T) > bytes_.size() - offset) return std::nullopt;
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof value);
    return value;
  }
  // What follows the head, at most `count` bytes of it.
  std::span<const std::uint8_t> Body(std::size_t count) const;

 private:
  std::span<const std::uint8_t> bytes_;
};

// A property's values of 32 bits (CARDINAL, ATOM): none when the reply is no such property or
// claims more values than it carries.
class X11Values {
 public:
  explicit X11Values(std::span<const std::uint8_t> reply);

  std::size_t Count() const { return values_.size() / 4; }
  std::optional<std::uint32_t> At(std::size_t index) const;
  bool Contains(std::uint32_t value) const;

 private:
  std::span<const std::uint8_t> values_;
};
