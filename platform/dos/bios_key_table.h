// Key presses as the keyboard BIOS codes them, whatever display they come from: a press names
// the key by its place and the modifiers held, and gets its BIOS meaning here.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/host/display.h"
#include "platform/machine/machine.h"

// What one key press means, from the press alone.
struct KeyMeaning {
  enum class Kind {
    Ignored,  // a modifier, or a key the BIOS gives nothing for
    Key,      // `key`
    Break,    // Ctrl-Break
  };
  Kind kind = Kind::Ignored;
  BiosKey key;
};

KeyMeaning TranslateKeyPress(const KeyPress& press);

// Alt held while keypad digits are typed composes a character code, which the BIOS gives (with
// scan code 0) when the last Alt is let go; the digits themselves give nothing. `code` is the
// number so far, kept in the keyboard's state.
//
// A press with Alt held: whether it was a keypad digit, taken into the code (whatever Num Lock
// says; a repeat adds no digit). Any other key but an Alt drops the code.
bool TakeAltKeypadPress(std::optional<unsigned>& code, KeyPlace place, bool repeat);
// The last Alt let go: the code, modulo 256, when a digit was typed.
std::optional<std::uint8_t> TakeAltRelease(std::optional<unsigned>& code);
