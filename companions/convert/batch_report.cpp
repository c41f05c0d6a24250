/*
 * Keeps a batch's counts and writes its lines from two sides: worker threads, which take the mutex
 * and use stdio, and a signal handler, which takes no lock and builds its line in a local buffer.
 * The handler reads the atomic counts and the fields fixed at construction, through an atomic
 * pointer to the live report. Once Finish or the destructor has emptied that pointer, a signal
 * says nothing.
 */
#include "companions/convert/batch_report.h"

#include <unistd.h>

#include <algorithm>

#include "companions/common/stop_cleanup.h"
#include "platform/names/printable.h"

namespace {

// Back to the start of the line, and the rest of it erased.
constexpr char ClearLine[] = "\r\033[K";

// The report a signal's summary is of: one batch at a time.
std::atomic<BatchReport*> current{nullptr};

// Decimal digits of `value` at the end of `into`, without allocating (for the signal handler).
char* Digits(std::size_t value, char* end) {
  // Fills backwards and returns the first digit: 407 is stored as 7, 0, 4. The test follows the
  // first digit, so 0 gives "0".
  do {
    *--end = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value);
  return end;
}

void Append(char*& at, const char* end, const char* text, std::size_t length) {
  // A text too long for the room left is cut, so `at` never passes `end`.
  const std::size_t room = static_cast<std::size_t>(end - at);
  length = std::min(length, room);
  std::copy(text, text + length, at);
  at += length;
}

void AppendNumber(char*& at, const char* end, std::size_t value) {
  // The largest 64-bit value has 20 digits.
  char digits[24];
  char* start = Digits(value, digits + sizeof digits);
  Append(at, end, start, static_cast<std::size_t>(digits + sizeof digits - start));
}

template <std::size_t N>
void AppendText(char*& at, const char* end, const char (&text)[N]) {
  // N counts the literal's closing null, which is not to be written.
  Append(at, end, text, N - 1);
}

}  // namespace

BatchReport::BatchReport(std::size_t total, bool terminal, std::FILE* to, bool verbose)
    : total_(total), terminal_(terminal), verbose_(verbose), to_(to), descriptor_(fileno(to)) {
  {
    std::lock_guard lock(mutex_);
    DrawProgress();
  }
  // Stored after the fields the handler reads are set.
  current.store(this);
  SayOnStop(SayStopped);
}

BatchReport::~BatchReport() {
  BatchReport* self = this;
  // Empties the pointer only if it still names this report.
  current.compare_exchange_strong(self, nullptr);
}

void BatchReport::Done(const std::vector<std::string>& lines, int status) {
  std::lock_guard lock(mutex_);
  ++done_;
  if (status != 0) ++failed_;
  status_ = std::max(status_, status);
  const bool said = status != 0 || terminal_ || verbose_;
  // The progress line ends without a newline, so it is erased before other lines take its place;
  // DrawProgress then puts it back below them.
  if (terminal_ && said && !lines.empty()) std::fputs(ClearLine, to_);
  if (said) {
    for (const std::string& line : lines) {
      std::fprintf(to_, "tarvenox-convert: %s\n", Printable(line).c_str());
    }
  }
  DrawProgress();
}

void BatchReport::Finish() {
  std::lock_guard lock(mutex_);
  current.store(nullptr);
  if (terminal_) std::fputs(ClearLine, to_);
  if (failed_ || terminal_ || verbose_) {
    std::fprintf(to_, "tarvenox-convert: %zu of %zu converted", done_ - failed_, total_);
    if (failed_) std::fprintf(to_, ", %zu failed", failed_.load());
    std::fputs("\n", to_);
  }
  std::fflush(to_);
}

// Takes no lock itself: its callers hold mutex_.
void BatchReport::DrawProgress() {
  if (!terminal_) return;
  std::fprintf(to_, "\rtarvenox-convert: %zu of %zu", done_.load(), total_);
  if (failed_) std::fprintf(to_, ", %zu failed", failed_.load());
  std::fputs("\033[K", to_);
  std::fflush(to_);
}

// In the signal handler: the summary of what was done, in one write.
void BatchReport::SayStopped(int) {
  const BatchReport* report = current.load();
  if (!report) return;
  char line[256];
  char* at = line;
  const char* end = line + sizeof line;
  const std::size_t done = report->done_.load();
  const std::size_t failed = report->failed_.load();
  if (report->terminal_) AppendText(at, end, ClearLine);
  AppendText(at, end, "tarvenox-convert: ");
  AppendNumber(at, end, done - failed);
  AppendText(at, end, " of ");
  AppendNumber(at, end, report->total_);
  AppendText(at, end, " converted");
  if (failed) {
    AppendText(at, end, ", ");
    AppendNumber(at, end, failed);
    AppendText(at, end, " failed");
  }
  AppendText(at, end, "; stopped\n");
  const char* from = line;
  // write may take only part of the line, so the rest follows from there; an error ends the loop.
  while (from < at) {
    const ssize_t wrote = write(report->descriptor_, from, static_cast<std::size_t>(at - from));
    if (wrote <= 0) break;
    from += wrote;
  }
}
