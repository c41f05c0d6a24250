// The memory a reader may take to decode one picture, its library's allocations included: a
// picture that needs more is refused with the reason, never half held.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint64_t DecodeMemoryMiB = 256;
constexpr std::uint64_t DecodeMemoryBytes = DecodeMemoryMiB << 20;

// The reason a picture past the bound is refused.
inline std::string TooBigToDecode() {
  return "too big to decode within " + std::to_string(DecodeMemoryMiB) + " MiB";
}
