// A failure that ends a companion program's work on a file: one line for standard error, and
// what kind of failure it is, which the converter's exit status tells.
#pragma once

#include <stdexcept>
#include <string>

enum class FailureKind {
  Input,    // an input that cannot be read or made into the output
  Refused,  // an output that exists, or another picture's palette, not replaced unforced
  Output,   // an output that cannot be written where or as it is named
};

struct Failure : std::runtime_error {
  explicit Failure(const std::string& what, FailureKind ofKind = FailureKind::Input)
      : std::runtime_error(what), kind(ofKind) {}
  FailureKind kind;
};
