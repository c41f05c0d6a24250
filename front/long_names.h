// Host names that are not DOS names, as far as the reports of the front door need them: a long
// name is found by its alias, and a name that can get none is never a match.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

// The host name behind the record's current match, when the match is its alias.
std::optional<std::string> HostNameBehind(const SearchRecord& record);

// The first regular file of `directory` ("" for the current one), in byte order, whose host
// name DOS cannot hold, that gets no alias either, and that `namePattern` (a pattern without its
// directory) would match if DOS saw it in 8.3 form: the name before its last dot cut to 8
// characters, the extension after it cut to 3. Dot files stay hidden, as they do from the search.
std::optional<std::string> FirstUnheldMatch(const std::string& directory,
                                            std::string_view namePattern);
