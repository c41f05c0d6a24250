// X connection setups and replies as a server sends them, well formed or lying about their
// counts: for the tests and the fuzz seeds of the readers of both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct X11SetupShape {
  // What the header claims.
  int vendorLength = 8;
  int formats = 3;
  int screens = 1;
  // What is sent of each (-1: as many as claimed).
  int vendorSent = -1;
  int formatsSent = -1;
  int screensSent = -1;
  // The root visual's masks: 0x00RRGGBB, or the other way round.
  bool rgb = true;
  // The root's depth, its visual's and that of the second pixmap format (32 bits a pixel).
  int depth = 24;
};

// The setup's bytes, its length field telling what was sent.
std::vector<std::uint8_t> X11SetupBytes(const X11SetupShape& shape);

// A reply: its type, `second` the byte after it, the word at offset 16 (a property's count of
// values), then `words` after the 32-byte head, its length field telling them.
std::vector<std::uint8_t> X11ReplyBytes(std::uint8_t second, std::uint32_t at16,
                                        const std::vector<std::uint32_t>& words);
