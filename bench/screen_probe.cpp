// Reading a few pixels of the screen at once, for the paging benchmark's Python through ctypes:
// every probe's GetImage is sent before the first answer is read, so that one look costs one
// round trip to the server instead of one a pixel, and the time a picture takes to appear is
// not buried under the time it takes to look.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" {

// A connection to the display named `display` (null: $DISPLAY), or null.
__attribute__((visibility("default"))) void* ProbeOpen(const char* display) {
  xcb_connection_t* connection = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(connection)) {
    xcb_disconnect(connection);
    return nullptr;
  }
  return connection;
}

__attribute__((visibility("default"))) void ProbeClose(void* connection) {
  if (connection) xcb_disconnect(static_cast<xcb_connection_t*>(connection));
}

// 1 when each of the `count` screen pixels (xs[i], ys[i]) shows colour rgbs[i] (0xRRGGBB),
// each of red, green and blue within `tolerance` of it, 0 when one does not, -1 when the server
// could not be asked. (A terminal's sixel gives colours in percent: a few steps off 8 bits.)
__attribute__((visibility("default"))) int ProbeShowsWithin(void* handle, int count, const int* xs,
                                                            const int* ys,
                                                            const std::uint32_t* rgbs,
                                                            int tolerance) {
  auto* connection = static_cast<xcb_connection_t*>(handle);
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  std::vector<xcb_get_image_cookie_t> cookies(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cookies[i] =
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(xs[i]),
                      static_cast<std::int16_t>(ys[i]), 1, 1, ~0u);
  }
  int result = 1;
  for (int i = 0; i < count; ++i) {
    xcb_get_image_reply_t* image = xcb_get_image_reply(connection, cookies[i], nullptr);
    if (!image || xcb_get_image_data_length(image) < 4) {
      result = -1;
    } else if (result == 1) {
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, xcb_get_image_data(image), 4);
      for (const int shift : {16, 8, 0}) {
        const int shown = static_cast<int>(pixel >> shift & 0xFF);
        const int wanted = static_cast<int>(rgbs[i] >> shift & 0xFF);
        if (shown - wanted > tolerance || wanted - shown > tolerance) result = 0;
      }
    }
    std::free(image);
  }
  return result;
}

// As ProbeShowsWithin, the colours exact.
__attribute__((visibility("default"))) int ProbeShows(void* handle, int count, const int* xs,
                                                      const int* ys, const std::uint32_t* rgbs) {
  return ProbeShowsWithin(handle, count, xs, ys, rgbs, 0);
}
}
