/*
 * Keeps the counts of finished and failed files and writes them out, under one mutex so that lines
 * from several threads never mix. On a terminal the progress line stays open at the bottom: a
 * file's lines replace it, then it is drawn anew below them.
 */
#include "companions/convert/batch_report.h"

namespace {

// Back to the start of the line, and the rest of it erased.
constexpr char ClearLine[] = "\r\033[K";

}  // namespace

BatchReport::BatchReport(std::size_t total, bool terminal, std::FILE* to)
    : total_(total), terminal_(terminal), to_(to) {
  std::lock_guard lock(mutex_);
  DrawProgress();
}

void BatchReport::Done(const std::vector<std::string>& lines, bool failed) {
  std::lock_guard lock(mutex_);
  ++done_;
  if (failed) ++failed_;
  if (terminal_ && !lines.empty()) std::fputs(ClearLine, to_);
  for (const std::string& line : lines) std::fprintf(to_, "tarvenox-convert: %s\n", line.c_str());
  DrawProgress();
}

void BatchReport::Finish() {
  std::lock_guard lock(mutex_);
  if (terminal_) std::fputs(ClearLine, to_);
  std::fprintf(to_, "tarvenox-convert: %zu of %zu converted", done_ - failed_, total_);
  if (failed_) std::fprintf(to_, ", %zu failed", failed_);
  std::fputs("\n", to_);
  std::fflush(to_);
}

// The caller holds the mutex already; locking it again here would deadlock.
void BatchReport::DrawProgress() {
  if (!terminal_) return;
  std::fprintf(to_, "\rtarvenox-convert: %zu of %zu", done_, total_);
  if (failed_) std::fprintf(to_, ", %zu failed", failed_);
  std::fputs("\033[K", to_);
  std::fflush(to_);
}
