// What the display takes from the server's replies, each read through the checked reader:
// the work area the first window is centred in, the keyboard's tables, a window's size, and
// what the window manager says of itself.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/host/picture_rect.h"
#include "platform/host/x11/x11_keyboard.h"
#include "platform/host/x11/x11_link.h"

// The part of the screen that windows may take: the current desktop's rectangle of the
// _NET_WORKAREA reply (four values a desktop), the desktop's number from the
// _NET_CURRENT_DESKTOP reply (the first desktop's where it names none there is), kept within
// the screen; the whole screen where the replies give no such part.
PixelRect WorkAreaOf(std::span<const std::uint8_t> workArea,
                     std::span<const std::uint8_t> currentDesktop, WindowSize screen);

// The keyboard from the replies to GetKeyboardMapping (asked from `firstKeycode` on) and
// GetModifierMapping; a missing reply leaves its table as it was.
void ApplyKeyboardReplies(X11Keyboard& keyboard, std::uint8_t firstKeycode,
                          std::span<const std::uint8_t> mapping,
                          std::span<const std::uint8_t> modifiers);

// The key codes GetKeyboardMapping asks for, from the setup's first to its last: none when
// the server gives them the wrong way round.
std::uint8_t KeycodeCount(std::uint8_t minKeycode, std::uint8_t maxKeycode);

// The most bytes of pixels a request may carry, from the server's largest request in 4-byte
// units (its header included); none when that cannot carry a row of the widest window (the
// protocol promises 4096 units, BIG-REQUESTS millions, and a hostile server says 0).
std::optional<std::size_t> LargestPutOf(std::uint32_t maximumRequestUnits);

// A window's size from the reply to GetGeometry.
std::optional<WindowSize> GeometrySize(std::span<const std::uint8_t> reply);

// Whether the reply to GetWindowAttributes of the root says that a client redirects its
// substructure to itself (a window manager).
bool RedirectsSubstructure(std::span<const std::uint8_t> reply);
