// Short DOS names for host names that are not DOS names, the way DOS sees long names on a
// VFAT disk.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The DOS name of every host name of one directory, in the same order (the names may come in
// any order; the aliases depend on all of them):
//  - a DOS name (see IsDosName) is its own DOS name, in upper case;
//  - a name beginning with a dot has none (it stays hidden);
//  - any other gets an alias: upper case, blanks and every dot but the last dropped, other
//    characters a DOS name cannot hold (`+,;=[]`, control characters, anything not ASCII:
//    one `_` for each UTF-8 character or stray byte) turned into `_`; the base before the last
//    dot cut to six characters and followed by `~N`, the extension after it cut to three. N
//    is the smallest number from 1 up, in the byte order of the host names, that gives a name
//    no other entry has: a real DOS name always keeps itself. The base is cut shorter when N
//    has more digits, so that it stays eight characters. A name whose base is left empty has
//    none, and neither has one beyond ~999999.
// An empty result is no DOS name.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames);

// The alias a host name starts from, before its ~N: the cleaned base (up to six characters)
// and extension (up to three), joined by a dot when there is an extension; empty when the
// name can get no alias.
std::string AliasStem(std::string_view hostName);
