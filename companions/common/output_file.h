// Output files written completely or not at all: the bytes go into a new file of a temporary
// name in the same directory, which is flushed and then renamed over the output's name. And,
// for a caller that makes the output file itself first, writing into that file.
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

// For a caller that creates the output file before it runs the program and then reads it
// through a descriptor of its own (a file manager's thumbnail service): a rename would leave
// that descriptor on the old, empty file, so an existing regular file is written in place,
// flushed, and emptied again if the writing fails. A name with no file behind it is written
// as WriteOutputFile writes it. A device, FIFO, socket or directory there is refused unopened.
void WriteIntoOutputFile(const std::string& path, std::span<const std::uint8_t> bytes);
