#include "companions/convert/batch.h"

#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <new>
#include <system_error>
#include <thread>
#include <utility>

#include "companions/common/failure.h"
#include "companions/common/output_file.h"
#include "companions/common/stop_cleanup.h"
#include "companions/convert/exit_status.h"

namespace {

// A file of a --dos-names batch: its 8.3 name chosen under the directory's lock, so that
// another run into the directory, at once or before, keeps its own; the name is said.
std::vector<std::string> ConvertToChosenName(const BatchItem& item,
                                             const ToPictureOptions& toPicture,
                                             const PictureToPngOptions& toPng) {
  const std::string directory = std::filesystem::path(item.output).parent_path().string();
  std::string written;
  const auto choose = [&] {
    ChosenOutput chosen = ChooseDosOutput(item, directory, toPicture.force);
    written = chosen.path;
    return chosen;
  };
  std::vector<std::string> notes;
  if (item.toPicture) {
    notes = ConvertImageToChosenPicture(item.input, directory, choose, toPicture);
  } else {
    MadePng made = PngFromPicture(item.input, toPng);
    DirectoryLock lock(directory);
    WriteOutputFile(choose().path, made.png, toPng.force);
    notes = std::move(made.notes);
  }
  notes.push_back(item.input + ": written as " + written);
  return notes;
}

// One file: its notes, or its one line of failure, and its exit status.
std::vector<std::string> ConvertItem(const BatchItem& item, const ToPictureOptions& toPicture,
                                     const PictureToPngOptions& toPng, int& status) {
  status = ExitStatusOf(item.refusalKind);
  if (!item.refusal.empty()) return {item.refusal};
  status = ExitInput;
  try {
    std::vector<std::string> notes;
    if (!item.dosBase.empty()) {
      notes = ConvertToChosenName(item, toPicture, toPng);
    } else {
      notes = item.toPicture ? ConvertImageToPicture(item.input, item.output, toPicture)
                             : ConvertPictureToPng(item.input, item.output, toPng);
    }
    status = ExitConverted;
    return notes;
  } catch (const Failure& failure) {
    status = ExitStatusOf(failure.kind);
    return {failure.what()};
  } catch (const std::bad_alloc&) {
    return {item.input + ": out of memory"};
  } catch (const std::exception& error) {
    return {item.input + ": " + error.what()};
  }
}

}  // namespace

unsigned AvailableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
}

void RunBatch(const std::vector<BatchItem>& plan, const ToPictureOptions& toPicture,
              const PictureToPngOptions& toPng, unsigned jobs, BatchReport& report) {
  // The viewer that --screen runs is one per process.
  if (toPng.screen) jobs = 1;
  const std::size_t workers = std::clamp<std::size_t>(
      jobs ? jobs : AvailableCores(), 1, std::min<std::size_t>(plan.size(), MaxWorkers));
  // The biggest files first, so that no thread is left with a big one at the end while the
  // others have nothing more to do.
  std::vector<std::pair<std::uint64_t, std::size_t>> order;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    struct stat status {};
    const bool known = plan[i].refusal.empty() && stat(plan[i].input.c_str(), &status) == 0;
    order.emplace_back(known ? static_cast<std::uint64_t>(status.st_size) : 0, i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t n; (n = next.fetch_add(1)) < order.size();) {
      const BatchItem& item = plan[order[n].second];
      int status = ExitInput;
      const std::vector<std::string> lines = ConvertItem(item, toPicture, toPng, status);
      report.Done(lines, status);
    }
  };
  std::vector<std::thread> threads;
  for (std::size_t i = 1; i < workers; ++i) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: those there are do the work
    }
  }
  work();
  for (std::thread& thread : threads) thread.join();
}
