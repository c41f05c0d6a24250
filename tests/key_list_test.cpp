// The key table against the manual's list of keys and the product's key path, from SDL's events
// through the keyboard BIOS: the manual names the table's keys, every key named does what its
// row says, and no combination of a PC keyboard's keys (a US layout's) acts like a key of the
// table without a row naming a key of that code.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/dos/bios_keyboard.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/machine/machine.h"
#include "viewer/key_table.h"

namespace {

enum class Does { Nothing, Next, Quit, Back };

Does Doing(std::optional<KeyAction> action) {
  if (!action) return Does::Nothing;
  switch (*action) {
    case KeyAction::Next:
      return Does::Next;
    case KeyAction::Back:
      return Does::Back;
    case KeyAction::Quit:
      return Does::Quit;
  }
  return Does::Nothing;
}

// What the viewer's key wait makes of a BIOS key: the character, or the scan code after a 0.
Does WhatItDoes(BiosKey key) {
  const bool extended = key.character == 0;
  return Doing(ActionOfPress(extended ? key.scan : key.character, extended));
}

// One key of a US PC keyboard: where it is, its key symbol and the text it types alone and
// with Shift ("" for none).
struct PcKey {
  SDL_Scancode code;
  SDL_Keycode sym;
  const char* plain;
  const char* shifted;
};

std::vector<PcKey> PcKeys() {
  std::vector<PcKey> keys = {
      {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, "", ""},
      {SDL_SCANCODE_MINUS, SDLK_MINUS, "-", "_"},
      {SDL_SCANCODE_EQUALS, SDLK_EQUALS, "=", "+"},
      {SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, "", ""},
      {SDL_SCANCODE_TAB, SDLK_TAB, "", ""},
      {SDL_SCANCODE_LEFTBRACKET, SDLK_LEFTBRACKET, "[", "{"},
      {SDL_SCANCODE_RIGHTBRACKET, SDLK_RIGHTBRACKET, "]", "}"},
      {SDL_SCANCODE_RETURN, SDLK_RETURN, "", ""},
      {SDL_SCANCODE_SEMICOLON, SDLK_SEMICOLON, ";", ":"},
      {SDL_SCANCODE_APOSTROPHE, SDLK_QUOTE, "'", "\""},
      {SDL_SCANCODE_GRAVE, SDLK_BACKQUOTE, "`", "~"},
      {SDL_SCANCODE_BACKSLASH, SDLK_BACKSLASH, "\\", "|"},
      {SDL_SCANCODE_COMMA, SDLK_COMMA, ",", "<"},
      {SDL_SCANCODE_PERIOD, SDLK_PERIOD, ".", ">"},
      {SDL_SCANCODE_SLASH, SDLK_SLASH, "/", "?"},
      {SDL_SCANCODE_SPACE, SDLK_SPACE, " ", " "},
      {SDL_SCANCODE_KP_DIVIDE, SDLK_KP_DIVIDE, "/", "/"},
      {SDL_SCANCODE_KP_MULTIPLY, SDLK_KP_MULTIPLY, "*", "*"},
      {SDL_SCANCODE_KP_MINUS, SDLK_KP_MINUS, "-", "-"},
      {SDL_SCANCODE_KP_PLUS, SDLK_KP_PLUS, "+", "+"},
      {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, "", ""},
      {SDL_SCANCODE_KP_PERIOD, SDLK_KP_PERIOD, ".", "."},
      {SDL_SCANCODE_PAUSE, SDLK_PAUSE, "", ""},
      {SDL_SCANCODE_NONUSBACKSLASH, SDLK_LESS, "<", ">"},
  };
  static const char* const digits[10] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
  static const char* const shiftedDigits[10] = {"!", "@", "#", "$", "%", "^", "&", "*", "(", ")"};
  for (int i = 0; i < 10; ++i) {
    keys.push_back(
        {static_cast<SDL_Scancode>(SDL_SCANCODE_1 + i), digits[i][0], digits[i], shiftedDigits[i]});
  }
  static char letters[26][2][2];
  for (int i = 0; i < 26; ++i) {
    letters[i][0][0] = static_cast<char>('a' + i);
    letters[i][1][0] = static_cast<char>('A' + i);
    keys.push_back(
        {static_cast<SDL_Scancode>(SDL_SCANCODE_A + i), SDLK_a + i, letters[i][0], letters[i][1]});
  }
  for (int i = 0; i < 10; ++i) {
    keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_KP_1 + i),
                    static_cast<SDL_Keycode>(SDLK_KP_1 + i), digits[i], digits[i]});
  }
  for (int i = 0; i < 12; ++i) {
    keys.push_back({static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_F1 + i, "", ""});
  }
  for (SDL_Scancode code :
       {SDL_SCANCODE_INSERT, SDL_SCANCODE_HOME, SDL_SCANCODE_PAGEUP, SDL_SCANCODE_DELETE,
        SDL_SCANCODE_END, SDL_SCANCODE_PAGEDOWN, SDL_SCANCODE_RIGHT, SDL_SCANCODE_LEFT,
        SDL_SCANCODE_DOWN, SDL_SCANCODE_UP}) {
    keys.push_back({code, SDL_GetKeyFromScancode(code), "", ""});
  }
  return keys;
}

// The BIOS keys one press gives, fed as X11 delivers it: the press, then its text unless Ctrl
// or Alt is held.
std::vector<BiosKey> Typed(const PcKey& key, Uint16 mod) {
  Machine machine{RunSetup{}};
  BiosKeyboard keyboard{machine};
  SdlKeyTranslator translator;
  SDL_Event press;
  std::memset(&press, 0, sizeof press);
  press.type = SDL_KEYDOWN;
  press.key.state = SDL_PRESSED;
  press.key.keysym.scancode = key.code;
  press.key.keysym.sym = key.sym;
  press.key.keysym.mod = mod;
  translator.Feed(press, keyboard);
  const bool shifted = (mod & KMOD_SHIFT) != 0;
  const bool caps = (mod & KMOD_CAPS) != 0 && key.plain[0] >= 'a' && key.plain[0] <= 'z';
  const char* text = shifted != caps ? key.shifted : key.plain;
  if (!(mod & (KMOD_CTRL | KMOD_ALT)) && text[0]) {
    SDL_Event typed;
    std::memset(&typed, 0, sizeof typed);
    typed.type = SDL_TEXTINPUT;
    std::strncpy(typed.text.text, text, sizeof typed.text.text - 1);
    translator.Feed(typed, keyboard);
  }
  translator.Flush(keyboard);
  return {machine.keyboard.buffer.begin(), machine.keyboard.buffer.end()};
}

const PcKey* Find(const std::vector<PcKey>& keys, SDL_Scancode code) {
  for (const PcKey& key : keys) {
    if (key.code == code) return &key;
  }
  return nullptr;
}

// The press that a key's name in the manual stands for: "Ctrl+M", "keypad 3" (Num Lock off),
// "Q" (a capital: with Shift), "q".
std::optional<std::pair<SDL_Scancode, Uint16>> Named(const std::string& name) {
  static const std::map<std::string, SDL_Scancode> keys = {
      {"Enter", SDL_SCANCODE_RETURN},
      {"keypad Enter", SDL_SCANCODE_KP_ENTER},
      {"Esc", SDL_SCANCODE_ESCAPE},
      {"PgDn", SDL_SCANCODE_PAGEDOWN},
      {"keypad 3", SDL_SCANCODE_KP_3},
      {"keypad -", SDL_SCANCODE_KP_MINUS},
      {"F10", SDL_SCANCODE_F10},
      {"-", SDL_SCANCODE_MINUS},
      {"[", SDL_SCANCODE_LEFTBRACKET},
      {"]", SDL_SCANCODE_RIGHTBRACKET},
      {"BackSpace", SDL_SCANCODE_BACKSPACE},
      {"PgUp", SDL_SCANCODE_PAGEUP},
      {"keypad 9", SDL_SCANCODE_KP_9},
      {"Space", SDL_SCANCODE_SPACE},
      {"Right", SDL_SCANCODE_RIGHT},
      {"keypad 6", SDL_SCANCODE_KP_6},
      {"Left", SDL_SCANCODE_LEFT},
      {"keypad 4", SDL_SCANCODE_KP_4},
  };
  Uint16 mod = KMOD_NONE;
  std::string rest = name;
  for (const auto& [prefix, bit] : {std::pair<const char*, Uint16>{"Ctrl+", KMOD_LCTRL},
                                    std::pair<const char*, Uint16>{"Alt+", KMOD_LALT},
                                    std::pair<const char*, Uint16>{"Shift+", KMOD_LSHIFT}}) {
    if (rest.starts_with(prefix) && rest.size() > std::strlen(prefix)) {
      mod |= bit;
      rest = rest.substr(std::strlen(prefix));
    }
  }
  if (const auto found = keys.find(rest); found != keys.end()) return {{found->second, mod}};
  if (rest.size() == 1 && rest[0] >= 'A' && rest[0] <= 'Z') {
    if (mod == KMOD_NONE) mod = KMOD_LSHIFT;
    return {{static_cast<SDL_Scancode>(SDL_SCANCODE_A + (rest[0] - 'A')), mod}};
  }
  if (rest.size() == 1 && rest[0] >= 'a' && rest[0] <= 'z') {
    return {{static_cast<SDL_Scancode>(SDL_SCANCODE_A + (rest[0] - 'a')), mod}};
  }
  return std::nullopt;
}

// The manual's list of keys: the names on the tag line of each entry of the KEYS section, by
// what the entry says the keys do, and the sentences of the Alt+keypad entry.
struct KeyList {
  std::map<Does, std::vector<std::string>> names;
  std::string altKeypad;
};

std::vector<std::string> TagNames(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (std::size_t i = line.find(' ') + 1; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else if (c == '\\' && i + 1 < line.size() && line[i + 1] == '-') {
      word += '-';
      ++i;
      inWord = true;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  std::vector<std::string> names;
  for (const std::string& w : words) {
    if (w != ", ") names.push_back(w);
  }
  return names;
}

KeyList ReadKeyList() {
  std::ifstream manual(std::string(TARVENOX_SOURCE_DIR) + "/tarvenox.1");
  std::vector<std::string> lines;
  for (std::string line; std::getline(manual, line);) lines.push_back(line);
  KeyList list;
  bool inKeys = false;
  for (std::size_t i = 0; i + 2 < lines.size(); ++i) {
    if (lines[i].starts_with(".SH")) inKeys = lines[i] == ".SH KEYS";
    if (!inKeys || lines[i] != ".TP") continue;
    const std::string& tag = lines[i + 1];
    const std::string& says = lines[i + 2];
    if (says == "the next picture") list.names[Does::Next] = TagNames(tag);
    if (says == "quit") list.names[Does::Quit] = TagNames(tag);
    if (says == "the previous picture") list.names[Does::Back] = TagNames(tag);
    if (tag == ".B Alt+keypad digits") {
      for (std::size_t j = i + 2; j < lines.size() && !lines[j].starts_with("."); ++j) {
        list.altKeypad += lines[j] + " ";
      }
    }
  }
  return list;
}

TEST(KeyList, TheManualNamesTheTablesKeys) {
  const KeyList list = ReadKeyList();
  ASSERT_FALSE(list.names.empty()) << "no key list in the manual";
  std::map<Does, std::multiset<std::string>> inTable;
  for (const KeyRow& row : KeyTable()) {
    for (const std::string_view name : KeyNames(row.manualNames)) {
      inTable[Doing(row.action)].emplace(name);
    }
  }
  std::map<Does, std::multiset<std::string>> inManual;
  for (const auto& [does, names] : list.names) inManual[does] = {names.begin(), names.end()};
  EXPECT_EQ(inManual, inTable);
}

// The README's table of keys names every key that --help names, in the row of its action: a
// cell's names, ", " between them, each without its backquotes and its note in brackets.
TEST(KeyList, TheReadmeNamesTheKeysHelpNames) {
  std::ifstream readme(std::string(TARVENOX_SOURCE_DIR) + "/README.md");
  std::map<Does, std::set<std::string>> inReadme;
  const std::map<std::string, Does> rows = {{"next picture", Does::Next},
                                            {"quit", Does::Quit},
                                            {"the previous picture again", Does::Back}};
  for (std::string line; std::getline(readme, line);) {
    if (!line.starts_with("| ")) continue;
    const std::size_t split = line.find(" | ");
    if (split == std::string::npos) continue;
    const std::string does = line.substr(split + 3, line.find(" |", split + 3) - split - 3);
    const auto row = std::find_if(rows.begin(), rows.end(),
                                  [&](const auto& r) { return does.starts_with(r.first); });
    if (row == rows.end() || inReadme.contains(row->second)) continue;
    for (std::string_view named : KeyNames(std::string_view(line).substr(2, split - 2))) {
      std::string name(named.substr(0, named.find(" (")));
      std::erase(name, '`');
      inReadme[row->second].insert(name);
    }
  }
  ASSERT_EQ(inReadme.size(), rows.size()) << "no table of keys in the README";
  for (const KeyRow& row : KeyTable()) {
    for (const std::string_view name : KeyNames(row.helpNames)) {
      EXPECT_TRUE(inReadme[Doing(row.action)].contains(std::string(name))) << name;
    }
  }
}

// Two rows of one code would leave the walk, which sees the code alone, to guess.
TEST(KeyList, NoCodeHasTwoActions) {
  std::map<int, KeyAction> actions;
  for (const KeyRow& row : KeyTable()) {
    const auto [at, added] = actions.emplace(row.code, row.action);
    EXPECT_TRUE(added || at->second == row.action) << "code " << int{row.code};
    EXPECT_EQ(ActionOfKey(row.code), row.action) << "code " << int{row.code};
  }
}

TEST(KeyList, EveryNamedKeyDoesWhatItsRowSays) {
  const std::vector<PcKey> keys = PcKeys();
  std::map<Does, std::set<std::pair<int, int>>> namedCodes;
  for (const KeyRow& row : KeyTable()) {
    for (const std::string_view named : KeyNames(row.manualNames)) {
      const std::string name(named);
      SCOPED_TRACE(name);
      const auto press = Named(name);
      ASSERT_TRUE(press) << "the table names a key the test does not know";
      const PcKey* key = Find(keys, press->first);
      ASSERT_NE(key, nullptr);
      const std::vector<BiosKey> typed = Typed(*key, press->second);
      ASSERT_EQ(typed.size(), 1u);
      const bool extended = typed[0].character == 0;
      EXPECT_EQ(extended ? typed[0].scan : typed[0].character, row.code);
      EXPECT_EQ(WhatItDoes(typed[0]), Doing(row.action));
      namedCodes[Doing(row.action)].insert({typed[0].character, typed[0].scan});
    }
  }
  // Every key alone and with each modifier (and the keypad with Num Lock on too).
  const Uint16 mods[] = {KMOD_NONE,
                         KMOD_LSHIFT,
                         KMOD_LCTRL,
                         KMOD_LALT,
                         KMOD_RALT,
                         KMOD_CAPS,
                         KMOD_NUM,
                         KMOD_NUM | KMOD_LSHIFT,
                         KMOD_LCTRL | KMOD_LSHIFT,
                         KMOD_CAPS | KMOD_LSHIFT};
  for (const PcKey& key : keys) {
    for (Uint16 mod : mods) {
      for (BiosKey typed : Typed(key, mod)) {
        const Does does = WhatItDoes(typed);
        if (does == Does::Nothing) continue;
        EXPECT_TRUE(namedCodes[does].contains({typed.character, typed.scan}))
            << SDL_GetScancodeName(key.code) << " with modifiers " << mod << " gives ("
            << int{typed.character} << "," << int{typed.scan}
            << "), which the manual names no key for";
      }
    }
  }
}

// The examples of the Alt+keypad entry: the digits' code does what the named key does.
TEST(KeyList, TheManualsAltKeypadExamplesHold) {
  const KeyList list = ReadKeyList();
  const std::vector<PcKey> keys = PcKeys();
  int examples = 0;
  // Each "Alt+keypad D D is NAME", NAME ending at a comma or the final full stop.
  const std::string text = list.altKeypad;
  const std::string lead = "Alt+keypad ";
  for (std::size_t at = text.find(lead); at != std::string::npos; at = text.find(lead, at + 1)) {
    std::size_t i = at + lead.size();
    unsigned code = 0;
    bool digits = false;
    for (; i < text.size() && (std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == ' ');
         ++i) {
      if (text[i] != ' ') {
        code = (code * 10 + static_cast<unsigned>(text[i] - '0')) % 256;
        digits = true;
      }
    }
    if (!digits || text.compare(i, 3, "is ") != 0) continue;
    i += 3;
    std::size_t end = i;
    while (end < text.size() && text[end] != ',' &&
           !(text[end] == '.' && (end + 1 == text.size() || text[end + 1] == ' '))) {
      ++end;
    }
    const std::string name = text.substr(i, end - i);
    ++examples;
    SCOPED_TRACE(name);
    const auto press = Named(name);
    ASSERT_TRUE(press);
    const PcKey* key = Find(keys, press->first);
    ASSERT_NE(key, nullptr);
    const std::vector<BiosKey> typed = Typed(*key, press->second);
    ASSERT_EQ(typed.size(), 1u);
    EXPECT_EQ(WhatItDoes({static_cast<std::uint8_t>(code), 0}), WhatItDoes(typed[0]));
  }
  EXPECT_GT(examples, 0);
}

}  // namespace
