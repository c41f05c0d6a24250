/*
 * Makes text fit to show on a terminal and to paste into a shell. Printable keeps printable ASCII
 * and well-formed UTF-8 and escapes other bytes one at a time, while ShellWord adds quotes where
 * the shell could act on a character. For a command to be shown, ShellWord goes first and
 * Printable over its result.
 */
#include "front/printable.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts `text` at `i`, or 0 when none does.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto lead = static_cast<unsigned char>(text[i]);
  std::size_t length = 0;
  unsigned minimum = 0;
  // C0 and C1 could start only overlong forms, and F5 and above only code points past Unicode, so
  // neither is a lead byte here.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > text.size()) return 0;
  // The mask keeps the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. C3 A9 gives
  // 3, then 3 << 6 | 0x29 = 0xE9.
  unsigned code = lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past Unicode are no characters; the C1
  // controls are characters that a terminal acts on.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code < 0xA0) return 0;
  return length;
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
    // Room for the backslash, the x, two hex digits and the terminating zero.
    char escaped[5];
    std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
    out += escaped;
    // Only one byte is passed, so a valid character right after a broken sequence is still found.
    ++i;
  }
  return out;
}

std::string ShellWord(std::string_view text) {
  // An empty text is not plain, as it must become '' to remain a word at all. The wildcards * and
  // ? are not in the list, so a pattern comes out quoted.
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_-+.,/:@%=") == std::string_view::npos;
  if (plain) return std::string(text);
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'') {
      // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one added
      // and a new one opened: it's becomes 'it'\''s'.
      quoted += "'\\''";
    } else {
      quoted += c;
    }
  }
  return quoted + "'";
}
