// UTF-8 as host file names may hold it: which bytes form a character, and which do not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct Utf8Character {
  std::size_t length = 0;  // 0: the text does not start with a character
  std::uint32_t code = 0;
};

// The character at the start of `text`; length 0 for a stray continuation byte, a cut or
// overlong sequence, a surrogate or a code point past Unicode. A byte below 0x80 is not looked
// at here: it is its own character.
Utf8Character DecodeUtf8(std::string_view text);
