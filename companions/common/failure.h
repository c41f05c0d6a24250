// A failure that ends a companion program: one line for standard error, then status 1.
#pragma once

#include <stdexcept>

struct Failure : std::runtime_error {
  using std::runtime_error::runtime_error;
};
