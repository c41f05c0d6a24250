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

// The names of CurrentListing, for LookUpWritten; nullptr when it cannot be read.
const DirectoryNames* CurrentNames(const std::string& directory);
