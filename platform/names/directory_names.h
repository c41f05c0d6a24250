// One host directory's names as DOS sees them: every entry with the DOS name it is found by,
// and the lookup of a name written in DOS form. Pure: the caller reads the directory.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// One entry: the host name, the DOS name it is found by (its own in upper case, or its short
// alias; empty for none) and its type as the directory gives it.
struct NamedEntry {
  std::string hostName;
  std::string dosName;
  unsigned char type = 0;  // a dirent d_type, DT_UNKNOWN when not known
};

// The key a written name is looked up by: upper case, without the dot that ends a name of no
// extension.
std::string LookupKey(std::string_view name);

class DirectoryNames {
 public:
  DirectoryNames() = default;
  // The entries of one directory in any order; `types` may be empty.
  explicit DirectoryNames(std::vector<std::string> hostNames,
                          std::vector<unsigned char> types = {});

  const std::vector<NamedEntry>& entries() const { return entries_; }

  // The host names that a name written in DOS form may stand for, other than the name
  // exactly as written: the entries equal to it without regard to case (a name ending in one
  // dot is the name without an extension), or else whose alias it is; in byte order.
  std::vector<std::string> HostNamesFor(std::string_view written) const;

  // The DOS name (own or alias) that the entry `hostName` is found by; nothing for a dot file,
  // a name that gets no alias, or one the directory does not hold.
  std::optional<std::string> DosNameOf(std::string_view hostName) const;

 private:
  // The entries a key stands for, in byte order of their host names; indexed on first use.
  const std::vector<std::uint32_t>* Lookup(const std::string& key) const;

  std::vector<NamedEntry> entries_;
  mutable bool indexed_ = false;
  mutable std::unordered_map<std::string, std::vector<std::uint32_t>> byKey_;
};

// Looks a name written in DOS form up in a directory the way DOS opens it: `take` gets the
// name as written, then, while it declines, the other host names that it stands for
// (HostNamesFor) in byte order. `readNames` gives the directory's names (nullptr when it
// cannot be read) and is called only once the name as written is declined, so a file found
// under its own name costs no read of its directory. Whether one was taken.
bool LookUpWritten(std::string_view written,
                   const std::function<const DirectoryNames*()>& readNames,
                   const std::function<bool(const std::string&)>& take);
