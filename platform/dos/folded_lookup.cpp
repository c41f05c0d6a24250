#include "platform/dos/folded_lookup.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "platform/dos/names.h"
#include "platform/machine/machine.h"

namespace {

// The walk opens every match of a directory in turn, each by its DOS name, so each directory
// is read once into a listing by folded name (kept by the machine for the run) and read again
// only when it has changed.
constexpr std::size_t MaxListings = 8;
constexpr std::time_t SettledSeconds = 2;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Describes(const FoldedListing& listing, const struct stat& info) {
  return listing.device == info.st_dev && listing.inode == info.st_ino &&
         SameTime(listing.modified, info.st_mtim) && SameTime(listing.changed, info.st_ctim);
}

bool Exists(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0;
}

// Reads the directory whose times `info` gave just before; false when it cannot be read.
bool ReadListing(const char* path, const struct stat& info, FoldedListing& listing) {
  DIR* dir = opendir(path);
  if (!dir) return false;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  listing = FoldedListing{};
  listing.device = info.st_dev;
  listing.inode = info.st_ino;
  listing.modified = info.st_mtim;
  listing.changed = info.st_ctim;
  const std::time_t lastChange = std::max(info.st_mtim.tv_sec, info.st_ctim.tv_sec);
  listing.settled = now.tv_sec - lastChange >= SettledSeconds;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    auto [found, added] = listing.firstByFoldedName.try_emplace(DosUpper(name), name);
    if (!added && name < found->second) found->second = std::move(name);
  }
  closedir(dir);
  return true;
}

}  // namespace

std::optional<std::string> FindFolded(const std::string& directory, std::string_view name) {
  const char* path = directory.empty() ? "." : directory.c_str();
  struct stat info;
  if (stat(path, &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  const std::string wanted = DosUpper(name);

  auto& listings = TheMachine().listings;
  auto cached = listings.find(directory);
  if (cached != listings.end() && Describes(cached->second, info)) {
    const FoldedListing& listing = cached->second;
    auto found = listing.firstByFoldedName.find(wanted);
    // A name found is checked, since the directory may have changed unseen (see above).
    if (found != listing.firstByFoldedName.end() && Exists(directory + found->second)) {
      return found->second;
    }
    if (found == listing.firstByFoldedName.end() && listing.settled) return std::nullopt;
  }

  if (cached == listings.end() && listings.size() >= MaxListings) listings.clear();
  FoldedListing& listing = listings[directory];
  if (!ReadListing(path, info, listing)) {
    listings.erase(directory);
    return std::nullopt;
  }
  auto found = listing.firstByFoldedName.find(wanted);
  if (found == listing.firstByFoldedName.end()) return std::nullopt;
  return found->second;
}
