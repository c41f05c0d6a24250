#include "platform/dos/directory_listing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <utility>

#include "platform/files/safe_open.h"

namespace {

constexpr std::size_t MaxListings = 8;
constexpr std::int64_t NsPerSecond = 1000000000;
// How long a directory must have been still before its listing counts as complete: a few
// ticks of the clock that the kernel stamps file times with, or two seconds on a file system
// whose times hold whole seconds only (FAT holds even ones).
constexpr std::int64_t SettleTicks = 4;
constexpr std::int64_t CoarseSettleNs = 2 * NsPerSecond;
// A directory whose read takes longer than this is read again no more often than every
// ReadAgainFactor times its read: at most a tenth of the time goes into reading it again.
constexpr std::int64_t CheapReadNs = 1000000;
constexpr std::int64_t ReadAgainFactor = 10;

std::int64_t Ns(const timespec& t) {
  return static_cast<std::int64_t>(t.tv_sec) * NsPerSecond + t.tv_nsec;
}

std::int64_t Now(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return Ns(now);
}

// The tick counts as at least 1 ms and the result is capped at two seconds: a 4 ms tick gives 16
// ms. It is worked out once.
std::int64_t SettleNs() {
  static const std::int64_t settle = [] {
    timespec tick{};
    if (clock_getres(CLOCK_REALTIME_COARSE, &tick) != 0) return CoarseSettleNs;
    return std::min(CoarseSettleNs, SettleTicks * std::max<std::int64_t>(Ns(tick), 1000000));
  }();
  return settle;
}

bool Describes(const DirectoryListing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         Ns(listing.modified) == Ns(info.st_mtim) && Ns(listing.changed) == Ns(info.st_ctim);
}

bool ReadInto(const std::string& directory, DirectoryListing& listing) {
  const int fd = open(directory.empty() ? "." : directory.c_str(),
                      O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat info;
  if (fstat(fd, &info) != 0) {
    close(fd);
    return false;
  }
  const std::int64_t start = Now(CLOCK_MONOTONIC);
  // File times are compared with the wall clock; the length of the read is measured on the
  // monotonic one, which clock changes do not set back.
  const std::int64_t wallStart = Now(CLOCK_REALTIME);
  listing = DirectoryListing{};
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.changed = info.st_ctim;
  const bool coarse = info.st_mtim.tv_nsec == 0 && info.st_ctim.tv_nsec == 0;
  const std::int64_t lastChange = std::max(Ns(info.st_mtim), Ns(info.st_ctim));
  // Two changes close together can carry the same time stamp, so equal times prove nothing until
  // the last change is old enough. A change dated in the future gives a negative age and leaves
  // the listing unsettled.
  listing.settled = wallStart - lastChange >= (coarse ? CoarseSettleNs : SettleNs());
  std::optional<DirectoryNames> names = ReadDirectoryNamesOf(fd);
  // ReadDirectoryNamesOf takes over the descriptor and closes it on failure too, so it must not be
  // closed again here.
  if (!names) return false;
  ++TheMachine().directoryReads;
  listing.names = std::move(*names);
  listing.readEndNs = Now(CLOCK_MONOTONIC);
  listing.readNs = listing.readEndNs - start;
  return true;
}

// A ninth directory clears all eight kept listings first; one already kept reuses its own entry
// and leaves the others alone.
DirectoryListing* Stored(const std::string& directory) {
  auto& listings = TheMachine().listings;
  if (!listings.contains(directory) && listings.size() >= MaxListings) listings.clear();
  return &listings[directory];
}

DirectoryListing* Read(const std::string& directory) {
  DirectoryListing fresh;
  // Filled apart from the map, so that a failed read drops this directory's old listing but never
  // costs the others theirs.
  if (!ReadInto(directory, fresh)) {
    TheMachine().listings.erase(directory);
    return nullptr;
  }
  DirectoryListing* listing = Stored(directory);
  *listing = std::move(fresh);
  return listing;
}

DirectoryListing* Current(const std::string& directory) {
  auto& listings = TheMachine().listings;
  auto cached = listings.find(directory);
  if (cached == listings.end()) return Read(directory);
  struct stat info;
  if (stat(directory.empty() ? "." : directory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    listings.erase(cached);
    return nullptr;
  }
  DirectoryListing& listing = cached->second;
  if (listing.settled && Describes(listing, info)) return &listing;
  // A changed or unsettled listing that was slow to read stays in use for a while: after a 5 ms
  // read, until 50 ms have passed since its end. Names may be out of date meanwhile.
  const bool affordable =
      listing.readNs < CheapReadNs ||
      Now(CLOCK_MONOTONIC) - listing.readEndNs >= ReadAgainFactor * listing.readNs;
  return affordable ? Read(directory) : &listing;
}

}  // namespace

const DirectoryListing* ReadDirectory(const std::string& directory) {
  return Read(directory);
}

const DirectoryListing* CurrentListing(const std::string& directory) {
  return Current(directory);
}

const DirectoryNames* CurrentNames(const std::string& directory) {
  const DirectoryListing* listing = Current(directory);
  return listing ? &listing->names : nullptr;
}
