// The message of the Failure a companion's step throws, or "" when it succeeds.
#pragma once

#include <functional>
#include <string>

#include "companions/common/failure.h"

inline std::string FailureOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}
