#include "platform/names/short_names.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <unordered_map>
#include <unordered_set>

#include "platform/names/names.h"
#include "platform/names/utf8.h"

namespace {

constexpr std::size_t BaseChars = 6;
constexpr std::size_t ExtensionChars = 3;
constexpr std::size_t NameChars = 8;
constexpr unsigned MaxTail = 999999;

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

std::string WithTail(const Stem& stem, unsigned n) {
  const std::string tail = "~" + std::to_string(n);
  std::string name = stem.base.substr(0, std::min(BaseChars, NameChars - tail.size())) + tail;
  if (!stem.extension.empty()) name += "." + stem.extension;
  return name;
}

}  // namespace

std::string AliasStem(std::string_view hostName) {
  const Stem stem = StemOf(hostName);
  if (stem.base.empty()) return {};
  return stem.extension.empty() ? stem.base : stem.base + "." + stem.extension;
}

std::vector<std::string> DosNamesOf(const std::vector<std::string>& hostNames) {
  std::vector<std::string> dosNames(hostNames.size());
  std::vector<std::size_t> longNames;
  for (std::size_t i = 0; i < hostNames.size(); ++i) {
    if (IsDosName(hostNames[i])) {
      dosNames[i] = DosUpper(hostNames[i]);
    } else if (!hostNames[i].empty() && hostNames[i].front() != '.') {
      longNames.push_back(i);
    }
  }
  if (longNames.empty()) return dosNames;
  std::unordered_set<std::string> taken;
  taken.reserve(hostNames.size());
  for (const std::string& name : dosNames) {
    if (!name.empty()) taken.insert(name);
  }
  std::sort(longNames.begin(), longNames.end(),
            [&](std::size_t a, std::size_t b) { return hostNames[a] < hostNames[b]; });
  // Where each stem's count goes on, so that a directory of many names with one stem takes
  // linear time.
  std::unordered_map<std::string, unsigned> nextTail;
  for (std::size_t i : longNames) {
    const Stem stem = StemOf(hostNames[i]);
    if (stem.base.empty()) continue;
    unsigned& next = nextTail[stem.base + "." + stem.extension];
    if (next == 0) next = 1;
    for (; next <= MaxTail; ++next) {
      std::string alias = WithTail(stem, next);
      if (taken.insert(alias).second) {
        dosNames[i] = std::move(alias);
        break;
      }
    }
  }
  return dosNames;
}
