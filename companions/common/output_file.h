// Output files written completely or not at all: the bytes go into a new file of a temporary
// name in the same directory, which is flushed and then renamed over the output's name.
#pragma once

#include <cstdint>
#include <span>
#include <string>

// One output file while it is being made; the temporary file goes unless Commit renamed it.
class PendingOutput {
 public:
  // Writes `bytes` to a temporary file beside `path`; throws Failure, leaving nothing.
  PendingOutput(const std::string& path, std::span<const std::uint8_t> bytes);
  ~PendingOutput();
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;

  // Renames the temporary file to the output's name; throws Failure, leaving nothing.
  void Commit();

 private:
  std::string path_;
  std::string temporary_;
};

// Both steps for one file.
void WriteOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);
