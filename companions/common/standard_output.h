// The end of a companion program's own text on standard output (--help, --version): flushed
// and checked, so that text that reached nobody (a full disk, /dev/full) is a failure.
#pragma once

#include <string>

// Flushes standard output; when that or an earlier write failed, says so on standard error
// as `program` and returns false.
bool StandardOutputWritten(const std::string& program);

// Throws Failure when `output` is `input` itself (the same path, or the same file by device
// and inode): a thumbnail written there would replace the picture it is made of.
void RefuseSameFile(const std::string& input, const std::string& output);
