/*
 * Builds the bytes of an X11 connection setup and of a reply, with counts a caller can make
 * disagree with what follows them. X11SetupBytes appends everything through a Writer in wire
 * order: header, vendor string, pixmap formats, then screens. The claimed counts go into the
 * header, while the sent ones drive the loops. The length is patched in last because it is
 * measured from the finished buffer. X11ReplyBytes instead sizes its buffer first and copies into
 * fixed offsets.
 */
#include "tests/support/x11_setups.h"

#include <cstring>

namespace {

struct Writer {
  std::vector<std::uint8_t> bytes;
  void U8(unsigned v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void U16(unsigned v) {
    U8(v & 0xff);
    U8(v >> 8 & 0xff);
  }
  void U32(std::uint32_t v) {
    U16(v & 0xffff);
    U16(v >> 16);
  }
  // Counts from the start of the buffer, so after the 40-byte fixed part a 5-byte vendor gains
  // three zeros and an 8-byte one none.
  void Pad() {
    while (bytes.size() % 4) U8(0);
  }
};

constexpr std::uint32_t RootVisual = 0x21;

}  // namespace

std::vector<std::uint8_t> X11SetupBytes(const X11SetupShape& shape) {
  Writer w;
  // The header, little-endian like the x86 servers this runs beside.
  w.U8(1);  // success
  w.U8(0);
  w.U16(11);
  w.U16(0);
  w.U16(0);  // length, set at the end
  w.U32(12101011);
  w.U32(0x200000);
  w.U32(0x1fffff);
  w.U32(256);
  w.U16(static_cast<unsigned>(shape.vendorLength));
  w.U16(65535);
  w.U8(static_cast<unsigned>(shape.screens));
  w.U8(static_cast<unsigned>(shape.formats));
  w.U8(0);  // image byte order: LSB first
  w.U8(0);
  w.U8(32);
  w.U8(32);
  w.U8(8);    // min keycode
  w.U8(255);  // max keycode
  w.U32(0);
  const int vendor = shape.vendorSent < 0 ? shape.vendorLength : shape.vendorSent;
  // The literal has 20 characters, so the index wraps before its closing NUL.
  for (int i = 0; i < vendor; ++i) w.U8("The X.Org Foundation"[i % 20]);
  w.Pad();
  const int formats = shape.formatsSent < 0 ? shape.formats : shape.formatsSent;
  for (int i = 0; i < formats; ++i) {
    const unsigned depth = i == 0 ? 1 : i == 1 ? static_cast<unsigned>(shape.depth) : 8;
    const unsigned bits = i == 1 ? 32 : depth;
    w.U8(depth);
    w.U8(bits);
    w.U8(32);
    for (int pad = 0; pad < 5; ++pad) w.U8(0);
  }
  const int screens = shape.screensSent < 0 ? shape.screens : shape.screensSent;
  for (int i = 0; i < screens; ++i) {
    w.U32(0x100 + static_cast<std::uint32_t>(i));  // root
    w.U32(0x20);                                   // colormap
    w.U32(0xffffff);
    w.U32(0);
    w.U32(0);
    w.U16(1920);
    w.U16(1200);
    w.U16(508);
    w.U16(317);
    w.U16(1);
    w.U16(1);
    w.U32(RootVisual);
    w.U8(0);
    w.U8(0);
    w.U8(static_cast<unsigned>(shape.depth));  // root depth
    w.U8(1);                                   // one depth
    w.U8(static_cast<unsigned>(shape.depth));
    w.U8(0);
    w.U16(1);  // one visual
    w.U32(0);
    w.U32(RootVisual);
    w.U8(4);  // TrueColor
    w.U8(8);
    w.U16(256);
    w.U32(shape.rgb ? 0xff0000 : 0xff);
    w.U32(0xff00);
    w.U32(shape.rgb ? 0xff : 0xff0000);
    w.U32(0);
  }
  // The first 8 bytes are left out and the rest counted in 4-byte units: the defaults give 40 + 8
  // + 24 + 72 = 144 bytes, so 34.
  const std::size_t length = (w.bytes.size() - 8) / 4;
  w.bytes[6] = static_cast<std::uint8_t>(length & 0xff);
  w.bytes[7] = static_cast<std::uint8_t>(length >> 8 & 0xff);
  return w.bytes;
}

std::vector<std::uint8_t> X11ReplyBytes(std::uint8_t second, std::uint32_t at16,
                                        const std::vector<std::uint32_t>& words) {
  std::vector<std::uint8_t> bytes(32 + words.size() * 4);
  bytes[0] = 1;
  bytes[1] = second;
  const auto units = static_cast<std::uint32_t>(words.size());
  std::memcpy(&bytes[4], &units, 4);
  std::memcpy(&bytes[16], &at16, 4);
  // With no words the buffer ends at 32, and bytes[32] would be out of range.
  if (!words.empty()) std::memcpy(&bytes[32], words.data(), words.size() * 4);
  return bytes;
}
