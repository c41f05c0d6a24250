/*
 * Encodes bytes three at a time as four digits of 6 bits each, padding a short last group with
 * '='.
 */
#include "platform/host/terminal/terminal_base64.h"

std::string Base64(const std::uint8_t* bytes, std::size_t size) {
  static constexpr char Digits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((size + 2) / 3 * 4);
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t word = static_cast<std::uint32_t>(bytes[i]) << 16 |
                               (i + 1 < size ? static_cast<std::uint32_t>(bytes[i + 1]) << 8 : 0) |
                               (i + 2 < size ? bytes[i + 2] : 0);
    out += Digits[word >> 18 & 63];
    out += Digits[word >> 12 & 63];
    // One byte left over gives two digits and "==", two give three and "=": 0x4D alone becomes
    // "TQ==".
    out += i + 1 < size ? Digits[word >> 6 & 63] : '=';
    out += i + 2 < size ? Digits[word & 63] : '=';
  }
  return out;
}
