// The keys that end the wait after a picture, and what each does: one row a key. The manual's
// key list (tarvenox.1, KEYS) and --help name what these rows name; the key-list test holds
// them together.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

enum class KeyAction { Next, Back, Quit };

// How the key wait reads a code: as a character, or as the scan code after the extended prefix
// 0. The DOS viewer looked at the byte alone, so its keys act in either form.
enum class KeyForm { Either, Character, Extended };

struct KeyRow {
  std::uint8_t code;
  KeyForm form;
  KeyAction action;
  // The keys the manual's list names for this row, ", " between them (a capital letter is
  // typed with Shift), and the few of them that --help names.
  std::string_view manualNames;
  std::string_view helpNames;
};

std::span<const KeyRow> KeyTable();
// The names of a row's list, one by one.
std::vector<std::string_view> KeyNames(std::string_view names);
// The keys --help names for an action, as a phrase: "Enter, PgDn or Shift+Q".
std::string KeyNamesFor(KeyAction action);

// The action of a press that ended the wait, or none for a key the wait ignores.
std::optional<KeyAction> ActionOfPress(std::uint8_t code, bool extended);
// The action of a LastKey: no code has two actions in the table, whichever form gave it.
std::optional<KeyAction> ActionOfKey(std::uint8_t key);
