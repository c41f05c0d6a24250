// Host directories as DOS sees them: each read once into a listing of host names and the DOS
// names they are found by, kept by the machine for the run and read again only when the
// directory has changed.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/machine.h"

// `directory` is a host directory path: "" for the current directory, else ending in '/'.

// Reads the directory now, whatever was kept of it before; nullptr when it cannot be read. The
// listing stays valid until the next call of these functions.
const DirectoryListing* ReadDirectory(const std::string& directory);

// The directory's listing, read again only when the directory has changed since it was read
// (or changed just before, see DirectoryListing::settled); a big directory that keeps changing
// is read again no more often than its reads take time for, so that a walk through it stays
// linear. nullptr when it cannot be read.
const DirectoryListing* CurrentListing(const std::string& directory);

// The host names that a name written in DOS form may stand for in `directory`, other than the
// name exactly as written: the entries equal to it without regard to case (a name ending in
// one dot is the name without an extension), in byte order, or else the host file whose alias
// it is.
std::vector<std::string> HostNamesFor(const std::string& directory, std::string_view name);

// The DOS name (own or alias) that the host file `hostName` of `directory` is found by;
// nothing for a dot file, a name that gets no alias, or one the directory does not hold.
std::optional<std::string> DosNameIn(const std::string& directory, std::string_view hostName);

// The key a written name is looked up by: upper case, without the dot that ends a name of no
// extension.
std::string LookupKey(std::string_view name);
