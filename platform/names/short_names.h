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
//    dot cut to six characters and followed by `~N`, the extension after it cut to three;
//  - the names of one long base (the host name before its last dot, or all of it) share one N,
//    so that `holiday photo 1.img` keeps `holiday photo 1.pal` as its palette: HOLIDA~1.IMG and
//    HOLIDA~1.PAL, and `holiday photo 2.*` are HOLIDA~2.*. (Plain VFAT counts each cleaned
//    base and extension on its own, and would pair `holiday photo 1.img` with the only
//    `holiday photo 2.pal`.) N counts up over the long bases in byte order, one count for
//    each cleaned base: a long base takes the smallest number after the last one its cleaned
//    base gave whose alias base (HOLIDA~1) no other name has, neither a real DOS name (beside
//    a real HOLIDA~1.PAL no long name is HOLIDA~1.anything) nor another long base, so two long
//    bases that clean alike never meet. Two names of one long base whose extensions
//    clean alike (`x.jpeg`, `x.jpeg2`) cannot share: the second takes the next number. A name
//    added to a later long base changes no alias of an earlier one;
//  - the base is cut shorter when N has more digits, so that it stays eight characters. A name
//    whose base is left empty has none, and neither has one beyond ~999999.
// An empty result is no DOS name.
std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames);

// The largest N of an alias's ~N.
constexpr unsigned MaxAliasTail = 999999;

// An alias base with its ~N: `base` (a cleaned base, see AliasStem) cut shorter when N has
// more digits, so that the whole stays eight characters (HOLIDA~9, HOLID~10).
std::string TailedAliasBase(std::string_view base, unsigned n);

// The alias a host name starts from, before its ~N: the cleaned base (up to six characters)
// and extension (up to three), joined by a dot when there is an extension; empty when the
// name can get no alias.
std::string AliasStem(std::string_view hostName);
