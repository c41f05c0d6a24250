// Which key sits where, by its key code as X servers and xkbcommon number keys: the Linux input
// (evdev) code plus 8. Both window systems report keys by these codes, so one table serves
// every display that reads them.
#pragma once

#include <cstdint>

#include "platform/host/display.h"

// The place of the key with this key code; None for a code below 8 or a key the PC lacks.
KeyPlace KeyPlaceOfKeycode(std::uint8_t keycode);
