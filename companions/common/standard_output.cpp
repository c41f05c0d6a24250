/*
 * Checks that standard output was really written, and refuses an output that is the input file.
 */
#include "companions/common/standard_output.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "companions/common/failure.h"

bool StandardOutputWritten(const std::string& program) {
  errno = 0;
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return true;
  // An earlier write may have failed while this flush succeeds, leaving errno 0; EIO then stands
  // in.
  const int error = errno ? errno : EIO;
  std::fprintf(stderr, "%s: standard output: %s\n", program.c_str(), std::strerror(error));
  return false;
}

void RefuseSameFile(const std::string& input, const std::string& output) {
  struct stat in {};
  struct stat out {};
  // An output that does not exist yet fails its stat and so counts as different.
  const bool same =
      input == output || (stat(input.c_str(), &in) == 0 && stat(output.c_str(), &out) == 0 &&
                          in.st_dev == out.st_dev && in.st_ino == out.st_ino);
  if (same) throw Failure(output + ": is the picture itself; name another file for the thumbnail");
}
