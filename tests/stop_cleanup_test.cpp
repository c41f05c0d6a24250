#include "companions/common/stop_cleanup.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& path) {
  std::ofstream(path) << "bytes";
}

// In a child process: a second thread holds the stops for a pair of renames that a slow disk
// keeps apart for `apart`; the first thread takes SIGTERM once that section has begun. The
// child's wait status.
int StopDuringAPair(const fs::path& directory, std::chrono::milliseconds apart) {
  int held[2];
  if (pipe(held) != 0) return -1;
  const pid_t child = fork();
  if (child != 0) {
    close(held[0]);
    close(held[1]);
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child ? status : -1;
  }
  const fs::path picture = directory / ".picture";
  const fs::path palette = directory / ".palette";
  RemovalOnStop pictureRemoval(picture.string(), RemovalOnStop::Kind::File);
  RemovalOnStop paletteRemoval(palette.string(), RemovalOnStop::Kind::File);
  Touch(picture);
  Touch(palette);
  std::thread pair([&] {
    StopsHeld stops;
    (void)!write(held[1], "h", 1);
    fs::rename(picture, directory / "OUT.IMG");
    std::this_thread::sleep_for(apart);
    fs::rename(palette, directory / "OUT.PAL");
  });
  char byte = 0;
  if (read(held[0], &byte, 1) != 1) _exit(2);
  kill(getpid(), SIGTERM);
  for (;;) pause();
}

std::vector<std::string> Listing(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A pair of renames held in another thread is finished before the files go, however long it
// takes, and the process still ends by the signal: the new pair, whole, and nothing else.
TEST(StopCleanup, PairHeldInAnotherThreadIsFinishedFirst) {
  for (const auto apart : {std::chrono::milliseconds(0), std::chrono::milliseconds(3000)}) {
    SCOPED_TRACE(apart.count());
    std::string pattern = (fs::temp_directory_path() / "stop-cleanup-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path directory = pattern;
    const int status = StopDuringAPair(directory, apart);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(Listing(directory), (std::vector<std::string>{"OUT.IMG", "OUT.PAL"}));
    fs::remove_all(directory);
  }
}

}  // namespace
