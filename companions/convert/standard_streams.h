// Standard input and output as one file's contents, for `-` in place of a file name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// What standard input may hold: it is read whole into memory, as no image reader can seek in
// a pipe.
constexpr std::size_t MaxStandardInputBytes = std::size_t{512} << 20;

// All of standard input; throws Failure past `limit` bytes or when it cannot be read.
std::vector<std::uint8_t> ReadStandardInput(std::size_t limit = MaxStandardInputBytes);

// All of `bytes` to standard output; throws Failure when it cannot take them (closed, full).
void WriteStandardOutput(std::span<const std::uint8_t> bytes);
