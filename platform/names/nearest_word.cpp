/*
 * Guesses the intended word in two passes: a match but for case wins outright, then the smallest
 * edit distance does, with a longer option that starts with the typed word counting as distance 0.
 * ASCII letters alone are folded.
 */
#include "platform/names/nearest_word.h"

#include <algorithm>
#include <vector>

namespace {

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Folded(x) == Folded(y); });
}

// The number of letters to insert, delete or replace to turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the distance table is kept; it starts as the cost of building each prefix of `b`
  // from nothing.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    // Keeps the previous row's value from one column left, which the loop overwrites before it is
    // needed.
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::optional<std::string_view> NearestWord(std::string_view word,
                                            std::span<const std::string_view> words) {
  // Without a `=`, find gives npos and the whole word is the key.
  const std::string_view key = word.substr(0, word.find('='));
  for (std::string_view option : words) {
    if (EqualFolded(key, option)) return option;
  }
  if (key.size() <= 2) return std::nullopt;
  std::optional<std::string_view> nearest;
  // Distances of 0 to 2 pass: `--chek` is 1 from `--check`.
  std::size_t nearestDistance = 3;
  for (std::string_view option : words) {
    if (option.size() <= 2) continue;
    // "--vers" for "--version", as other programs take the start of a long option.
    const std::size_t distance =
        option.size() > key.size() && EqualFolded(option.substr(0, key.size()), key)
            ? 0
            : EditDistance(key, option);
    // Strictly less, so on a tie the earlier word in the list stays.
    if (distance < nearestDistance) {
      nearest = option;
      nearestDistance = distance;
    }
  }
  return nearest;
}
