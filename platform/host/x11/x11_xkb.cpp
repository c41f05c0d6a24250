#include "platform/host/x11/x11_xkb.h"

#include <cstdlib>

// The extension's header names a member `explicit`, a C++ keyword.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

void PrefetchXkb(xcb_connection_t* connection) {
  xcb_prefetch_extension_data(connection, &xcb_xkb_id);
}

void AskForDetectableRepeat(xcb_connection_t* connection) {
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
  if (!xkb || !xkb->present) return;
  // The extension must be taken into use before any other of its requests.
  const auto use = xcb_xkb_use_extension(connection, 1, 0);
  const auto flags = xcb_xkb_per_client_flags(
      connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
      XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0);
  std::free(xcb_xkb_use_extension_reply(connection, use, nullptr));
  std::free(xcb_xkb_per_client_flags_reply(connection, flags, nullptr));
}
