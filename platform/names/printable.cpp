#include "platform/names/printable.h"

#include <cstdio>

#include "platform/names/utf8.h"

namespace {

// The length of the UTF-8 sequence that starts `text` at `i`, or 0 when none does. The C1
// controls are characters that a terminal acts on: none here.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const Utf8Character character = DecodeUtf8(text.substr(i));
  return character.code < 0xA0 ? 0 : character.length;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (const std::size_t length = c >= 0x80 ? Utf8SequenceLength(text, i) : 0) {
      out.append(text.substr(i, length));
      i += length;
      continue;
    }
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
    ++i;
  }
  return out;
}

std::string ShellWord(std::string_view text) {
  bool plain = !text.empty();
  for (std::size_t i = 0; i < text.size() && plain; ++i) {
    // A tilde is the shell's only where it begins the word or follows = or : (DOS aliases
    // hold one in the middle: HOLIDA~1.IMG).
    if (text[i] == '~') {
      plain = i > 0 && text[i - 1] != '=' && text[i - 1] != ':';
      continue;
    }
    plain =
        std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_-+.,/:@%=")
            .find(text[i]) != std::string_view::npos;
  }
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
