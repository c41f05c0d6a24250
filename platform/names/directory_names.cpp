/*
 * Pairs every host name of a directory with its DOS name and answers lookups in both directions
 * from one index keyed by upper-case names. The first lookup builds the index inside a const
 * method, and later ones reuse it, so entries_ must not change after construction. LookUpWritten
 * tries the exact name before it asks for that index at all.
 */
#include "platform/names/directory_names.h"

#include <algorithm>

#include "platform/names/names.h"
#include "platform/names/short_names.h"

std::string LookupKey(std::string_view name) {
  // `README.` is looked up as README, but `my long name.` keeps its dot, because what precedes it
  // is no DOS name.
  if (name.size() > 1 && name.back() == '.' && IsDosName(name.substr(0, name.size() - 1))) {
    name.remove_suffix(1);
  }
  return DosUpper(name);
}

DirectoryNames::DirectoryNames(std::vector<std::string> hostNames,
                               std::vector<unsigned char> types) {
  // Must come before the loop, which moves the strings out of hostNames.
  std::vector<std::string> dosNames = DosNamesOf(hostNames);
  entries_.reserve(hostNames.size());
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    entries_.push_back({std::move(hostNames[i]), std::move(dosNames[i]),
                        i < types.size() ? types[i] : static_cast<unsigned char>(0)});
  }
}

const std::vector<std::uint32_t>* DirectoryNames::Lookup(const std::string& key) const {
  if (!indexed_) {
    indexed_ = true;
    byKey_.reserve(entries_.size());
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
      const NamedEntry& entry = entries_[i];
      std::string folded = DosUpper(entry.hostName);
      // An entry whose DOS name is just its folded host name goes in once; a second push would
      // return it twice.
      if (!entry.dosName.empty() && entry.dosName != folded) byKey_[entry.dosName].push_back(i);
      byKey_[std::move(folded)].push_back(i);
    }
    for (auto& [name, found] : byKey_) {
      if (found.size() < 2) continue;
      // Entries that differ only in case share a key: `A.IMG` sorts before `a.img`.
      std::sort(found.begin(), found.end(), [&](std::uint32_t a, std::uint32_t b) {
        return entries_[a].hostName < entries_[b].hostName;
      });
    }
  }
  const auto found = byKey_.find(key);
  return found == byKey_.end() ? nullptr : &found->second;
}

std::vector<std::string> DirectoryNames::HostNamesFor(std::string_view written) const {
  std::vector<std::string> hostNames;
  if (const auto* found = Lookup(LookupKey(written))) {
    for (std::uint32_t i : *found) {
      if (entries_[i].hostName != written) hostNames.push_back(entries_[i].hostName);
    }
  }
  return hostNames;
}

std::optional<std::string> DirectoryNames::DosNameOf(std::string_view hostName) const {
  // Not LookupKey: the index holds host names with a final dot kept, so dropping it here would
  // miss them.
  if (const auto* found = Lookup(DosUpper(hostName))) {
    for (std::uint32_t i : *found) {
      const NamedEntry& entry = entries_[i];
      // Names differing only in case share the key, so the exact host name decides.
      if (entry.hostName == hostName && !entry.dosName.empty()) return entry.dosName;
    }
  }
  return std::nullopt;
}

bool LookUpWritten(std::string_view written,
                   const std::function<const DirectoryNames*()>& readNames,
                   const std::function<bool(const std::string&)>& take) {
  if (take(std::string(written))) return true;
  const DirectoryNames* names = readNames();
  if (!names) return false;
  for (const std::string& hostName : names->HostNamesFor(written)) {
    if (take(hostName)) return true;
  }
  return false;
}
