// What a batch says on standard error while it runs: each file's lines (a failure, a note) as
// they come, a progress line kept up to date on a terminal only, and a summary at the end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class BatchReport {
 public:
  // `terminal`: stderr is one, so the progress line may be drawn over and over.
  BatchReport(std::size_t total, bool terminal, std::FILE* to = stderr);
  // One file done: its lines, each written whole. From any thread.
  void Done(const std::vector<std::string>& lines, bool failed);
  // The progress line cleared, and "N of M converted[, K failed]".
  void Finish();

  std::size_t failed() const { return failed_; }

 private:
  void DrawProgress();

  std::mutex mutex_;
  std::size_t total_;
  bool terminal_;
  std::FILE* to_;
  std::size_t done_ = 0;
  std::size_t failed_ = 0;
};
