/*
 * Runs a program in-process on a headless display and gathers what it left behind, and makes the
 * scratch directories and image bytes such runs work on. The three run functions differ in the
 * callable they hand to Capture, which fills the setup, calls it and packs the result. TheAdapter
 * and LetListingsBeReadAgain read the state behind TheMachine(), so they belong in code called
 * during a run. ScratchDir moves the whole process into its directory, so relative paths in a run
 * resolve there.
 */
#include "tests/support/test_support.h"

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>

#include "front/front_door.h"
#include "image/bit_image_encoder.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "viewer/viewer.h"

namespace {

// A whole run of `run` on the headless display, its console text kept.
RunResult Capture(HeadlessDisplay& display, std::vector<std::string> arguments, RunOptions options,
                  const std::function<RunEnd(RunSetup)>& run) {
  // The setup holds only the address of this stream and of the display, so `run` has to be
  // finished with both when it returns; the text is read after that.
  std::ostringstream console;
  RunSetup setup;
  setup.arguments = std::move(arguments);
  setup.display = &display;
  setup.console = &console;
  setup.card = options.card;
  setup.afterFileLength = std::move(options.afterFileLength);
  RunEnd end = run(std::move(setup));
  return RunResult{end.status, console.str(), std::move(end.adapter)};
}

}  // namespace

RunResult RunViewer(HeadlessDisplay& display, std::vector<std::string> arguments,
                    RunOptions options) {
  return Capture(display, std::move(arguments), std::move(options),
                 [](RunSetup setup) { return RunProgram(std::move(setup), ViewerMain); });
}

RunResult RunTarvenox(HeadlessDisplay& display, std::vector<std::string> arguments,
                      std::string& hints, RunOptions options) {
  // Capturing `errors` by reference works because Capture calls the lambda before it returns.
  // `hints` is replaced, not appended to.
  std::ostringstream errors;
  RunResult result =
      Capture(display, std::move(arguments), std::move(options),
              [&errors](RunSetup setup) { return RunFrontDoor(std::move(setup), errors); });
  hints = errors.str();
  return result;
}

RunResult RunEntry(HeadlessDisplay& display, const std::function<void()>& entry,
                   RunOptions options) {
  return Capture(display, {}, std::move(options),
                 [&entry](RunSetup setup) { return RunProgram(std::move(setup), entry); });
}

Adapter& TheAdapter() {
  // The caller may write the frame directly, unseen by the adapter's own record of what was
  // written: the next mode set clears it all.
  Adapter& adapter = TheMachine().adapter;
  adapter.frame.MarkWritten(0, adapter.frame.height);
  return adapter;
}

void LetListingsBeReadAgain() {
  constexpr std::int64_t ReadAgainFactor = 10;
  constexpr std::int64_t NsPerSecond = 1000000000;
  std::int64_t due = 0;
  // The latest due time of all listings wins. A read that took 20,000,000 ns and ended at
  // 5,000,000,000 is due at 5,200,000,000, a deadline of 5 s and 200,000,000 ns. With no listings
  // `due` stays 0, long past, and the wait ends at once.
  for (const auto& [path, listing] : TheMachine().listings) {
    due = std::max(due, listing.readEndNs + ReadAgainFactor * listing.readNs);
  }
  // An absolute deadline on the clock the listing was timed by: the wait is over only when
  // that clock has passed it, however the sleep was cut short.
  const timespec deadline{static_cast<time_t>(due / NsPerSecond),
                          static_cast<long>(due % NsPerSecond)};
  // clock_nanosleep returns its error instead of setting errno. A signal restarts the wait with
  // the same deadline, so interruptions do not lengthen it.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
}

ScratchDir::ScratchDir() {
  // Seeded once per process, so each further object draws the next number for its name.
  static std::mt19937_64 random{std::random_device{}()};
  path_ = std::filesystem::temp_directory_path() / ("tarvenox-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
  // Saved before the move, so that the destructor can go back. Nested objects must end in reverse
  // order, as scopes do.
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // The process steps out before its working directory is deleted.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // A test may have taken rights away from the directory; without them remove_all could not list
  // or empty it. Errors go into `ignored`, since a destructor must not throw.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> MakeImage(int width, int height,
                                    const std::function<int(int x, int y)>& pixel) {
  return EncodeBitImage(width, height, pixel);
}

std::vector<std::uint8_t> MakeFilledImage(int width, int height, int index) {
  // Both factors are widened before multiplying, so a large picture does not overflow int.
  const std::vector<std::uint8_t> indices(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
      static_cast<std::uint8_t>(index));
  return EncodeBitImage(width, height, indices);
}

std::vector<std::uint8_t> Header(std::uint16_t lastColumn, std::uint16_t lastRow,
                                 std::size_t length) {
  // Both numbers are stored low byte first: a last column of 319 (0x013F) becomes 3F 01. What
  // follows the four header bytes stays zero.
  std::vector<std::uint8_t> bytes(length, 0);
  const std::uint8_t header[] = {
      static_cast<std::uint8_t>(lastColumn & 0xFF), static_cast<std::uint8_t>(lastColumn >> 8),
      static_cast<std::uint8_t>(lastRow & 0xFF), static_cast<std::uint8_t>(lastRow >> 8)};
  // A `length` below 4 cuts the header itself short: 3 leaves out the high byte of the last row.
  for (std::size_t i = 0; i < length && i < 4; ++i) bytes[i] = header[i];
  return bytes;
}
