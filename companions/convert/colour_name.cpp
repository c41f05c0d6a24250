/*
 * Reads a colour from text by trying a table of names first, then hexadecimal digits.
 */
#include "companions/convert/colour_name.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <utility>

namespace {

constexpr std::array<std::pair<std::string_view, std::uint32_t>, 10> Names{{
    {"black", 0x000000},
    {"white", 0xFFFFFF},
    {"grey", 0x808080},
    {"gray", 0x808080},
    {"red", 0xFF0000},
    {"green", 0x00FF00},
    {"blue", 0x0000FF},
    {"yellow", 0xFFFF00},
    {"cyan", 0x00FFFF},
    {"magenta", 0xFF00FF},
}};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::optional<std::uint32_t> ParseColour(std::string_view text) {
  std::string lower(text);
  // The table is in lower case, so the text is lowered once for the comparison.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const auto& [name, rgb] : Names) {
    if (lower == name) return rgb;
  }
  std::string_view digits = text;
  if (digits.starts_with('#')) digits.remove_prefix(1);
  // Three digits count only behind a #: #F80 passes, F80 does not.
  if (digits.size() != 6 && !(digits.size() == 3 && text.starts_with('#'))) return std::nullopt;
  // Built from the left. In #F80 each digit times 17 fills a byte: 15 gives FF, 8 gives 88, 0
  // gives 00, so the result is FF8800.
  std::uint32_t rgb = 0;
  for (char c : digits) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    // #RGB stands for #RRGGBB.
    rgb = digits.size() == 3 ? rgb << 8 | static_cast<std::uint32_t>(digit * 17)
                             : rgb << 4 | static_cast<std::uint32_t>(digit);
  }
  return rgb;
}
