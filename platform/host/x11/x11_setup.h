// The server's connection setup, read within its own length: a hostile or broken server can
// claim more formats, screens or vendor bytes than it sends, and libxcb's iterators trust the
// counts.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <span>

// The setup's bytes as libxcb holds them: the header and the length it gives.
std::span<const std::uint8_t> SetupBytes(const xcb_setup_t* setup);

// Screen `number` of the setup, when it lies wholly within the bytes, with its depths and
// visuals, and takes the frame's 32-bit 0x00RRGGBB pixels in the machine's byte order as they
// are; else null. The bytes must be 4-byte aligned, as libxcb's are.
const xcb_screen_t* UsableScreen(std::span<const std::uint8_t> setup, int number);
