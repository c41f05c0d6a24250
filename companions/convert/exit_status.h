// tarvenox-convert's exit statuses, one for each kind of failure, as the manual and --help
// list them. A batch ends with the greatest of its failures' statuses.
#pragma once

#include <array>
#include <string>

#include "companions/common/failure.h"

inline constexpr int ExitConverted = 0;
inline constexpr int ExitInput = 1;
inline constexpr int ExitUsage = 2;
inline constexpr int ExitRefused = 3;
inline constexpr int ExitOutput = 4;

constexpr int ExitStatusOf(FailureKind kind) {
  switch (kind) {
    case FailureKind::Input:
      return ExitInput;
    case FailureKind::Refused:
      return ExitRefused;
    case FailureKind::Output:
      return ExitOutput;
  }
  return ExitInput;
}

struct ExitStatusMeaning {
  int status;
  const char* meaning;
};

inline constexpr std::array ExitStatuses{
    ExitStatusMeaning{ExitConverted, "all converted"},
    ExitStatusMeaning{ExitInput, "an input could not be read or converted"},
    ExitStatusMeaning{ExitUsage, "a usage error"},
    ExitStatusMeaning{ExitRefused,
                      "an output exists, or is another picture's palette, and --force was not "
                      "given"},
    ExitStatusMeaning{ExitOutput, "an output could not be written"},
};

// The list for --help.
inline std::string ExitStatusHelp() {
  std::string text = "Exit status:";
  for (const ExitStatusMeaning& row : ExitStatuses) {
    text += "\n  " + std::to_string(row.status) + "  " + row.meaning;
  }
  return text + "\nA batch ends with the greatest of its failures' statuses.";
}
