#include "viewer/key_table.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace {

using enum KeyAction;
using enum KeyForm;

constexpr std::array Keys{
    // The DOS viewer's WaitKeys, with every key of a PC keyboard that gives their codes.
    KeyRow{13, Either, Next, "Enter, keypad Enter, Ctrl+M", "Enter"},
    KeyRow{81, Either, Next, "Q, PgDn, keypad 3", "PgDn, Shift+Q"},
    KeyRow{27, Either, Quit, "Esc, Ctrl+[, Alt+]", "Esc"},
    KeyRow{45, Either, Quit, "-, keypad -, Alt+X", "Alt+X, -"},
    KeyRow{68, Either, Quit, "D, F10", "F10, Shift+D"},
    // The keys a Linux viewer has, added beside them; the DOS keys keep their meaning, so a
    // capital Q still goes on. Each takes one form only, so that the character that shares its
    // code (a capital I for PgUp, M for Right, K for Left) does nothing.
    KeyRow{32, Character, Next, "Space", "Space"},
    KeyRow{77, Extended, Next, "Right, keypad 6", "Right"},
    KeyRow{8, Character, Back, "BackSpace, Ctrl+H", "BackSpace"},
    KeyRow{73, Extended, Back, "PgUp, keypad 9", "PgUp"},
    KeyRow{75, Extended, Back, "Left, keypad 4", "Left"},
    KeyRow{113, Character, Quit, "q", "q"},
};

bool Takes(KeyForm form, bool extended) {
  return form == Either || (form == Extended) == extended;
}

}  // namespace

std::vector<std::string_view> KeyNames(std::string_view names) {
  std::vector<std::string_view> split;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = std::min(names.find(", ", at), names.size());
    split.push_back(names.substr(at, end - at));
    at = end + 2;
  }
  return split;
}

std::string KeyNamesFor(KeyAction action) {
  std::vector<std::string_view> names;
  for (const KeyRow& row : Keys) {
    if (row.action != action) continue;
    const std::vector<std::string_view> named = KeyNames(row.helpNames);
    names.insert(names.end(), named.begin(), named.end());
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

std::span<const KeyRow> KeyTable() {
  return Keys;
}

std::optional<KeyAction> ActionOfPress(std::uint8_t code, bool extended) {
  for (const KeyRow& row : Keys) {
    if (row.code == code && Takes(row.form, extended)) return row.action;
  }
  return std::nullopt;
}

std::optional<KeyAction> ActionOfKey(std::uint8_t key) {
  for (const KeyRow& row : Keys) {
    if (row.code == key) return row.action;
  }
  return std::nullopt;
}
