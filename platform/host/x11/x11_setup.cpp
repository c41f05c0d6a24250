/*
 * Checks that one screen of an X server's setup reply can show the program's pixels as they are.
 * UsableScreen walks the reply front to back with a Cursor (header, vendor text, pixmap formats,
 * then screens with their depths and visuals), because each part's place depends on the sizes
 * before it. A part on the way that runs past the end gives null. The screen returned points into
 * the caller's bytes, so it lasts only as long as they do.
 */
#include "platform/host/x11/x11_setup.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace {

// Sizes on the wire (the core protocol's).
constexpr std::size_t SetupBytesFixed = 40;
constexpr std::size_t FormatBytes = 8;
constexpr std::size_t ScreenBytes = 40;
constexpr std::size_t DepthBytes = 8;
constexpr std::size_t VisualBytes = 24;

static_assert(sizeof(xcb_setup_t) == SetupBytesFixed && sizeof(xcb_format_t) == FormatBytes &&
              sizeof(xcb_screen_t) == ScreenBytes && sizeof(xcb_depth_t) == DepthBytes &&
              sizeof(xcb_visualtype_t) == VisualBytes);

// Rounds up to a multiple of 4, as the vendor text is padded on the wire: 21 gives 24, and 24
// stays 24.
std::size_t Padded(std::size_t bytes) {
  return (bytes + 3) & ~std::size_t{3};
}

// A reader that never goes past the end: each Take says whether `bytes` more are there.
struct Cursor {
  std::span<const std::uint8_t> bytes;
  std::size_t at = 0;

  const std::uint8_t* Take(std::size_t count) {
    // `at` never passes the size, so this subtraction cannot wrap, while `at + count` could for a
    // huge count.
    if (count > bytes.size() - at) return nullptr;
    const std::uint8_t* here = bytes.data() + at;
    at += count;
    return here;
  }
};

template <typename T>
T Read(const std::uint8_t* from) {
  T value;
  std::memcpy(&value, from, sizeof value);
  return value;
}

}  // namespace

std::span<const std::uint8_t> SetupBytes(const xcb_setup_t* setup) {
  // The length counts 4-byte units after the first 8 bytes: 100 gives 8 + 400 = 408 bytes.
  return {reinterpret_cast<const std::uint8_t*>(setup), 8 + std::size_t{setup->length} * 4};
}

const xcb_screen_t* UsableScreen(std::span<const std::uint8_t> bytes, int number) {
  Cursor cursor{bytes};
  const std::uint8_t* head = cursor.Take(SetupBytesFixed);
  if (!head || number < 0) return nullptr;
  const auto setup = Read<xcb_setup_t>(head);
  const auto order = std::endian::native == std::endian::little ? XCB_IMAGE_ORDER_LSB_FIRST
                                                                : XCB_IMAGE_ORDER_MSB_FIRST;
  if (!cursor.Take(Padded(setup.vendor_len))) return nullptr;
  // Kept for later: which format matters is known only once the chosen screen's root depth is
  // read.
  const std::uint8_t* formats = cursor.Take(FormatBytes * setup.pixmap_formats_len);
  if (!formats) return nullptr;

  for (int i = 0; i < setup.roots_len; ++i) {
    // Screens before the chosen one are walked in full too, since only their depths and visuals
    // tell where the next begins.
    const std::uint8_t* at = cursor.Take(ScreenBytes);
    if (!at) return nullptr;
    const auto screen = Read<xcb_screen_t>(at);
    bool rgb = false;
    for (int d = 0; d < screen.allowed_depths_len; ++d) {
      const std::uint8_t* depthAt = cursor.Take(DepthBytes);
      if (!depthAt) return nullptr;
      const auto depth = Read<xcb_depth_t>(depthAt);
      const std::uint8_t* visuals = cursor.Take(VisualBytes * depth.visuals_len);
      if (!visuals) return nullptr;
      for (int v = 0; v < depth.visuals_len; ++v) {
        const auto visual = Read<xcb_visualtype_t>(visuals + VisualBytes * v);
        if (visual.visual_id != screen.root_visual) continue;
        rgb = depth.depth == screen.root_depth && visual._class == XCB_VISUAL_CLASS_TRUE_COLOR &&
              visual.red_mask == 0xff0000 && visual.green_mask == 0xff00 &&
              visual.blue_mask == 0xff;
      }
    }
    if (i != number) continue;
    // The root depth's pixels must be 32 bits, in the machine's byte order.
    bool format = false;
    for (int f = 0; f < setup.pixmap_formats_len; ++f) {
      const auto pixmap = Read<xcb_format_t>(formats + FormatBytes * f);
      if (pixmap.depth == screen.root_depth) format = pixmap.bits_per_pixel == 32;
    }
    // Eight bits of each of red, green and blue take a depth of 24 at least.
    const bool deep = screen.root_depth >= 24 && screen.root_depth <= 32;
    if (!rgb || !format || !deep || setup.image_byte_order != order) return nullptr;
    return reinterpret_cast<const xcb_screen_t*>(at);
  }
  return nullptr;
}
