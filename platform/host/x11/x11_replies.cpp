/*
 * Turns the raw bytes of server replies into a rectangle, keyboard tables, sizes and a yes-or-no
 * answer, with a fallback where a reply is short or absent. The bytes go through X11Reply or
 * X11Values, whose optional results are tested before use. The functions keep no state of their
 * own; ApplyKeyboardReplies writes to the caller's keyboard.
 */
#include "platform/host/x11/x11_replies.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/host/x11/x11_reply.h"

namespace {

// The byte after a reply's type: the keyboard replies' count a key or a modifier.
constexpr std::size_t ReplyCountAt = 1;
constexpr std::size_t ModifierCount = 8;

}  // namespace

PixelRect WorkAreaOf(std::span<const std::uint8_t> workArea,
                     std::span<const std::uint8_t> currentDesktop, WindowSize screen) {
  const PixelRect whole{0, 0, screen.width, screen.height};
  const X11Values areas(workArea);
  // An incomplete last group is dropped: 7 values make one desktop.
  const std::size_t desktops = areas.Count() / 4;
  std::size_t desktop = X11Values(currentDesktop).At(0).value_or(0);
  // A desktop number out of range becomes 0 and an empty list returns next, so the four
  // dereferences below hold: `4 * desktop + 3` is under the count.
  if (desktop >= desktops) desktop = 0;
  if (desktops == 0) return whole;
  const std::uint32_t x = *areas.At(4 * desktop);
  const std::uint32_t y = *areas.At(4 * desktop + 1);
  const std::uint32_t width = *areas.At(4 * desktop + 2);
  const std::uint32_t height = *areas.At(4 * desktop + 3);
  const auto screenWidth = static_cast<std::uint32_t>(std::max(screen.width, 0));
  const auto screenHeight = static_cast<std::uint32_t>(std::max(screen.height, 0));
  // The values are unsigned, so a negative origin reads as a huge one and gives the whole screen.
  // Past this test `screenWidth - x` cannot wrap: with x 100 on a screen 1920 wide, a width of
  // 1900 is cut to 1820.
  if (width == 0 || height == 0 || x >= screenWidth || y >= screenHeight) return whole;
  return {static_cast<int>(x), static_cast<int>(y),
          static_cast<int>(std::min(width, screenWidth - x)),
          static_cast<int>(std::min(height, screenHeight - y))};
}

void ApplyKeyboardReplies(X11Keyboard& keyboard, std::uint8_t firstKeycode,
                          std::span<const std::uint8_t> mapping,
                          std::span<const std::uint8_t> modifiers) {
  const X11Reply mappingReply(mapping);
  // The count needs only the first two bytes, so Whole() is asked too: a cut-off reply has an
  // empty body, which would replace the table with nothing.
  if (const auto perKeycode = mappingReply.Field<std::uint8_t>(ReplyCountAt);
      perKeycode && mappingReply.Whole()) {
    const std::span<const std::uint8_t> body = mappingReply.Body(SIZE_MAX);
    std::vector<Keysym> keysyms(body.size() / sizeof(Keysym));
    if (!keysyms.empty()) std::memcpy(keysyms.data(), body.data(), keysyms.size() * sizeof(Keysym));
    keyboard.SetMapping(firstKeycode, *perKeycode, keysyms);
  }
  const X11Reply modifierReply(modifiers);
  if (const auto perModifier = modifierReply.Field<std::uint8_t>(ReplyCountAt);
      perModifier && modifierReply.Whole()) {
    keyboard.SetModifiers(*perModifier, modifierReply.Body(ModifierCount * *perModifier));
  }
}

std::uint8_t KeycodeCount(std::uint8_t minKeycode, std::uint8_t maxKeycode) {
  if (maxKeycode < minKeycode) return 0;
  // From 0 to 255 would be 256, which the request's one byte cannot say.
  return static_cast<std::uint8_t>(std::min(maxKeycode - minKeycode + 1, 255));
}

std::optional<std::size_t> LargestPutOf(std::uint32_t maximumRequestUnits) {
  const std::size_t bytes = std::size_t{maximumRequestUnits} * 4;
  const std::size_t widestRow = std::size_t{LargestPictureSidePx} * 4;
  // Tested before the subtraction, which would wrap for a tiny limit. A limit of 65535 units is
  // 262140 bytes, or 262116 without the 24-byte header.
  if (bytes < sizeof(xcb_put_image_request_t) + widestRow) return std::nullopt;
  return bytes - sizeof(xcb_put_image_request_t);
}

std::optional<WindowSize> GeometrySize(std::span<const std::uint8_t> reply) {
  const X11Reply geometry(reply);
  const auto width = geometry.Field<std::uint16_t>(offsetof(xcb_get_geometry_reply_t, width));
  const auto height = geometry.Field<std::uint16_t>(offsetof(xcb_get_geometry_reply_t, height));
  if (!geometry.Whole() || !width || !height) return std::nullopt;
  return WindowSize{*width, *height};
}

bool RedirectsSubstructure(std::span<const std::uint8_t> reply) {
  // This mask lies just past the 32-byte head, so Field() finding it already proves the head is
  // there. It joins what all clients selected, not just this one.
  const auto masks = X11Reply(reply).Field<std::uint32_t>(
      offsetof(xcb_get_window_attributes_reply_t, all_event_masks));
  return masks && (*masks & XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT);
}
