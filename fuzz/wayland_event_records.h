// The records of the Wayland event fuzzer: what a compositor may send the display's keyboard
// and window size, one record after another, each a kind byte and its values (little-endian),
// read within the bytes given. Shared by the fuzzer and its seeds.
#pragma once

#include <cstdint>

enum class WaylandRecord : std::uint8_t {
  // format u32, size u32 (what the event claims), length u16, then that many bytes of the file
  Keymap,
  // count u8, then that many bytes of the list of held keys
  Enter,
  // key u32, pressed u8
  Key,
  // depressed, latched, locked, group: u32 each
  Modifiers,
  // rate i32, delay i32
  RepeatInfo,
  Leave,
  // the held key's repeat timer ran out
  RepeatDue,
  // width i32, height i32
  OutputMode,
  // scale i32
  OutputScale,
  // width i32, height i32, count u8, then that many bytes of the list of states
  ToplevelConfigure,
  // xdg_surface.configure
  SurfaceConfigure,
  Count,
};
