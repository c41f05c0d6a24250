/*
 * Checks names against the 8.3 form and matches them with wildcards. A pattern is parsed into two
 * fixed-width fields; a name is split at its first dot and compared with them position by
 * position, blanks standing for the positions it does not fill. Case folding touches only ASCII
 * letters, so results do not depend on the locale.
 */
#include "platform/names/names.h"

#include <algorithm>

namespace {

constexpr std::size_t NameFieldChars = 8;
constexpr std::size_t ExtensionFieldChars = 3;

bool IsDosNameChar(unsigned char c) {
  if (c <= 32 || c >= 127) return false;
  // The dot is in this set, so `A.B.C`, split into A and B.C, fails on its extension.
  return std::string_view(R"("*+,./:;<=>?[\]|)").find(static_cast<char>(c)) ==
         std::string_view::npos;
}

bool AllDosNameChars(std::string_view part) {
  return std::all_of(part.begin(), part.end(),
                     [](char c) { return IsDosNameChar(static_cast<unsigned char>(c)); });
}

char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// One field of a pattern: `*` fills the rest of the field with `?` and what follows it in the
// field is dropped; a short field is padded with blanks.
void FillField(std::string_view source, char* field, std::size_t width) {
  std::size_t i = 0;
  for (; i < width && i < source.size(); ++i) {
    if (source[i] == '*') break;
    field[i] = Upper(source[i]);
  }
  // The loop stops inside both the field and the source only at a `*`: in three characters `IM*`
  // gives `IM?`, but `IM` gives IM and a blank.
  char fill = (i < width && i < source.size()) ? '?' : ' ';
  for (; i < width; ++i) field[i] = fill;
}

bool MatchField(const char* pattern, std::string_view part, std::size_t width) {
  for (std::size_t i = 0; i < width; ++i) {
    char c = i < part.size() ? Upper(part[i]) : ' ';
    if (pattern[i] != '?' && pattern[i] != c) return false;
  }
  return true;
}

}  // namespace

bool IsDosName(std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  if (base.empty() || base.size() > NameFieldChars || !AllDosNameChars(base)) return false;
  if (dot == std::string_view::npos) return true;
  std::string_view extension = name.substr(dot + 1);
  // A dot needs something after it, so `README.` is refused.
  return !extension.empty() && extension.size() <= ExtensionFieldChars &&
         AllDosNameChars(extension);
}

std::string DosUpper(std::string_view text) {
  std::string upper(text);
  std::transform(upper.begin(), upper.end(), upper.begin(), Upper);
  return upper;
}

DosPattern ParseDosPattern(std::string_view pattern) {
  DosPattern parsed{};
  std::size_t dot = pattern.find('.');
  FillField(pattern.substr(0, dot), parsed.name, NameFieldChars);
  // Without a dot the extension field is all blanks: `*` matches README but not README.TXT, while
  // `*.*` matches both.
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : pattern.substr(dot + 1);
  FillField(extension, parsed.extension, ExtensionFieldChars);
  return parsed;
}

bool MatchesDosPattern(const DosPattern& pattern, std::string_view name) {
  std::size_t dot = name.find('.');
  std::string_view extension =
      dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  return MatchField(pattern.name, name.substr(0, dot), NameFieldChars) &&
         MatchField(pattern.extension, extension, ExtensionFieldChars);
}
