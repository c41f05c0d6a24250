// What a batch says on standard error while it runs: each file's failure as it comes, its
// notes and a progress line kept up to date on a terminal (or with --verbose), and a summary
// at the end when one failed or someone is there to read it; the summary also when a signal
// ends the batch.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

class BatchReport {
 public:
  // `terminal`: stderr is one, so the progress line may be drawn over and over. `verbose`:
  // the notes and the summary are said even when all goes well and no terminal reads them.
  BatchReport(std::size_t total, bool terminal, std::FILE* to = stderr, bool verbose = false);
  ~BatchReport();
  BatchReport(const BatchReport&) = delete;
  BatchReport& operator=(const BatchReport&) = delete;
  // One file done: its lines (its failure, or its notes), each written whole, and its exit
  // status (0 when converted). From any thread.
  void Done(const std::vector<std::string>& lines, int status);
  // The progress line cleared, and "N of M converted[, K failed]".
  void Finish();

  std::size_t failed() const { return failed_; }
  // The greatest status of the files done: 0 when all were converted.
  int status() const { return status_; }

 private:
  void DrawProgress();
  static void SayStopped(int signal);

  std::mutex mutex_;
  std::size_t total_;
  bool terminal_;
  bool verbose_;
  std::FILE* to_;
  int descriptor_;  // to_'s, for the signal handler
  std::atomic<std::size_t> done_{0};
  std::atomic<std::size_t> failed_{0};
  int status_ = 0;
};
