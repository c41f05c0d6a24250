/*
 * Measures a reply by its own length field, then hands out views cut to those bytes. Nothing is
 * copied or owned, so the reply must outlive the X11Reply and X11Values made from it. X11Values
 * does its checks once, on construction, and stays empty when one fails.
 */
#include "platform/host/x11/x11_reply.h"

#include <algorithm>

namespace {

// Offsets in the core protocol's replies.
constexpr std::size_t ReplyFormatAt = 1;
constexpr std::size_t ReplyLengthAt = 4;
constexpr std::size_t PropertyValueCountAt = 16;

}  // namespace

std::span<const std::uint8_t> ReplyBytes(const void* reply) {
  if (!reply) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(reply);
  std::uint32_t units = 0;
  std::memcpy(&units, bytes + ReplyLengthAt, sizeof units);
  // A length of 3 units gives 32 + 12 = 44 bytes.
  return {bytes, X11Reply::HeadBytes + std::size_t{units} * 4};
}

std::span<const std::uint8_t> X11Reply::Body(std::size_t count) const {
  if (!Whole()) return {};
  return bytes_.subspan(HeadBytes, std::min(count, bytes_.size() - HeadBytes));
}

X11Values::X11Values(std::span<const std::uint8_t> bytes) {
  const X11Reply reply(bytes);
  const auto format = reply.Field<std::uint8_t>(ReplyFormatAt);
  const auto count = reply.Field<std::uint32_t>(PropertyValueCountAt);
  if (!reply.Whole() || format != 32 || !count) return;
  const std::span<const std::uint8_t> body = reply.Body(SIZE_MAX);
  // Divided, because `*count * 4` could overflow a 32-bit size. A count of 3 in a 16-byte body
  // passes and keeps 12 bytes.
  if (*count > body.size() / 4) return;
  values_ = body.first(std::size_t{*count} * 4);
}

std::optional<std::uint32_t> X11Values::At(std::size_t index) const {
  if (index >= Count()) return std::nullopt;
  std::uint32_t value;
  std::memcpy(&value, values_.data() + index * 4, sizeof value);
  return value;
}

bool X11Values::Contains(std::uint32_t value) const {
  for (std::size_t i = 0; i < Count(); ++i) {
    if (At(i) == value) return true;
  }
  return false;
}
