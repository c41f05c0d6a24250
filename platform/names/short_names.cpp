#include "platform/names/short_names.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <unordered_set>

#include "platform/names/names.h"
#include "platform/names/utf8.h"

namespace {

constexpr std::size_t BaseChars = 6;
constexpr std::size_t ExtensionChars = 3;
constexpr std::size_t NameChars = 8;

// One part of a host name as a DOS name holds it, cut to `width` characters.
std::string Cleaned(std::string_view part, std::size_t width) {
  std::string cleaned;
  for (std::size_t i = 0; i < part.size() && cleaned.size() < width;) {
    const auto c = static_cast<unsigned char>(part[i]);
    if (c == ' ' || c == '.') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      cleaned += '_';
      i += std::max<std::size_t>(1, DecodeUtf8(part.substr(i)).length);
      continue;
    }
    const std::string one(1, static_cast<char>(c));
    cleaned += IsDosName(one) ? DosUpper(one) : "_";
    ++i;
  }
  return cleaned;
}

struct Stem {
  std::string base;
  std::string extension;
};

Stem StemOf(std::string_view hostName) {
  if (hostName.empty() || hostName.front() == '.') return {};
  const std::size_t dot = hostName.rfind('.');
  if (dot == std::string_view::npos) return {Cleaned(hostName, BaseChars), {}};
  return {Cleaned(hostName.substr(0, dot), BaseChars),
          Cleaned(hostName.substr(dot + 1), ExtensionChars)};
}

struct LongName {
  std::size_t index;          // in the host names
  std::string_view longBase;  // the host name before its last dot, or all of it
  Stem stem;
  std::size_t unit = 0;  // which of its long base's numbers it takes
};

// Splits the names of one long base, in byte order, into the units that each take one number:
// the first name of each cleaned extension goes in the first unit, a second (`x.jpeg` beside
// `x.jpeg2`) in the next, and so on. `order` gets their places in the order of their units.
void SplitIntoUnits(std::span<LongName> names, std::vector<std::size_t>& order) {
  order.resize(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) order[i] = i;
  if (names.size() < 2) return;
  // A name's unit is how many names before it have its cleaned extension.
  std::size_t units = 1;
  if (names.size() <= 8) {
    for (std::size_t i = 1; i < names.size(); ++i) {
      for (std::size_t j = 0; j < i; ++j) {
        if (names[j].stem.extension == names[i].stem.extension) ++names[i].unit;
      }
      units = std::max(units, names[i].unit + 1);
    }
  } else {
    std::unordered_map<std::string_view, std::size_t> seen;
    for (LongName& name : names) {
      name.unit = seen[name.stem.extension]++;
      units = std::max(units, name.unit + 1);
    }
  }
  if (units == 1) return;
  std::vector<std::size_t> starts(units + 1);
  for (const LongName& name : names) ++starts[name.unit + 1];
  for (std::size_t u = 1; u <= units; ++u) starts[u] += starts[u - 1];
  for (std::size_t i = 0; i < names.size(); ++i) order[starts[names[i].unit]++] = i;
}

// Gives one unit the smallest number after `last` whose alias base no other name has, so that
// an alias never takes a real DOS name and a picture never meets another long base's palette.
void GiveTail(std::span<const LongName> names, std::span<const std::size_t> unit, unsigned& last,
              std::unordered_set<std::string>& takenBases, std::vector<std::string>& dosNames) {
  for (unsigned n = last + 1; n <= MaxAliasTail; ++n) {
    std::string base = TailedAliasBase(names[unit.front()].stem.base, n);
    if (!takenBases.insert(base).second) continue;
    for (std::size_t i : unit) {
      const std::string& extension = names[i].stem.extension;
      dosNames[names[i].index] = extension.empty() ? base : base + "." + extension;
    }
    last = n;
    return;
  }
  last = MaxAliasTail;
}

}  // namespace

std::string TailedAliasBase(std::string_view base, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  return std::string(base.substr(0, std::min(BaseChars, NameChars - tail.size()))) + tail;
}

std::string AliasStem(std::string_view hostName) {
  const Stem stem = StemOf(hostName);
  if (stem.base.empty()) return {};
  return stem.extension.empty() ? stem.base : stem.base + "." + stem.extension;
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  std::vector<std::string> dosNames(hostNames.size());
  struct Named {
    std::string_view longBase;
    std::size_t index;
  };
  std::vector<Named> named;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    const std::string_view name = hostNames[i];
    if (IsDosName(name)) {
      dosNames[i] = DosUpper(name);
    } else if (!name.empty() && name.front() != '.') {
      named.push_back({name.substr(0, name.rfind('.')), i});
    }
  }
  if (named.empty()) return dosNames;
  std::unordered_set<std::string> takenBases;
  takenBases.reserve(hostNames.size());
  for (const std::string& name : dosNames) {
    if (!name.empty()) takenBases.insert(name.substr(0, name.find('.')));
  }
  // A long base is numbered before every one that sorts after it, so a name added later in
  // that order changes no alias before it.
  std::sort(named.begin(), named.end(), [&](const Named& a, const Named& b) {
    if (const int order = a.longBase.compare(b.longBase); order != 0) return order < 0;
    const std::size_t rest = a.longBase.size();
    return std::string_view(hostNames[a.index]).substr(rest) <
           std::string_view(hostNames[b.index]).substr(rest);
  });
  std::vector<LongName> longNames;
  longNames.reserve(named.size());
  for (const Named& name : named) {
    if (Stem stem = StemOf(hostNames[name.index]); !stem.base.empty()) {
      longNames.push_back({name.index, name.longBase, std::move(stem)});
    }
  }
  // Where each cleaned base's count goes on: a directory of many names with one base takes
  // linear time, and two long bases that clean alike never share a number.
  std::unordered_map<std::string, unsigned> lastTail;
  const std::span<LongName> all(longNames);
  std::vector<std::size_t> order;
  for (std::size_t start = 0; start < all.size();) {
    std::size_t end = start + 1;
    while (end < all.size() && all[end].longBase == all[start].longBase) ++end;
    const std::span<LongName> group = all.subspan(start, end - start);
    SplitIntoUnits(group, order);
    unsigned& last = lastTail[group.front().stem.base];
    for (std::size_t first = 0; first < order.size();) {
      std::size_t next = first + 1;
      while (next < order.size() && group[order[next]].unit == group[order[first]].unit) ++next;
      GiveTail(group, std::span(order).subspan(first, next - first), last, takenBases, dosNames);
      first = next;
    }
    start = end;
  }
  return dosNames;
}
