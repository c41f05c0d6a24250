/*
 * Turns the window code's calls into xcb requests on one connection, and the server's replies and
 * events into the program's own types. Drawing and window changes are only queued: unless a method
 * flushes itself, the caller must call Flush before it waits. The Ask methods wait for the
 * server's answer instead. The put and fill methods return their request's sequence number, by
 * which a later error or completion event can be matched to it.
 */
#include "platform/host/x11/x11_xcb_link.h"

#include <poll.h>
#include <xcb/shm.h>

#include <algorithm>
#include <memory>

#include "platform/host/display.h"
#include "platform/host/x11/x11_replies.h"
#include "platform/host/x11/x11_reply.h"

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
  // xcb allocates replies with malloc, hence free; a null reply, from a failed request, is never
  // passed to it.
  return Reply<T>(reply, &std::free);
}

std::uint16_t U16(int v) {
  return static_cast<std::uint16_t>(v);
}

std::int16_t S16(int v) {
  return static_cast<std::int16_t>(v);
}

}  // namespace

SharedPixels XcbLink::Ring() const {
  return {s_.ring.Pixels(), s_.ring.Bytes(), s_.ring.Segment()};
}

std::optional<SharedPixels> XcbLink::Share(std::size_t bytes) {
  auto image = std::make_unique<ShmImage>();
  if (!image->Create(s_.connection, bytes)) return std::nullopt;
  // Taken before the move empties `image`. The pointers stay good as shared_ grows, since only the
  // owners move.
  const SharedPixels memory{image->Pixels(), image->Bytes(), image->Segment()};
  shared_.push_back(std::move(image));
  return memory;
}

void XcbLink::Unshare(const SharedPixels& memory) {
  std::erase_if(shared_, [&](const std::unique_ptr<ShmImage>& image) {
    return image->Segment() == memory.segment;
  });
}

// The rows lie packed at `offset`, each `width` pixels long: with 640x480 pictures of 4 bytes a
// pixel, the second starts at 1,228,800. With `completion` the server sends an event of
// CompletionType once it has read the memory; until then the pixels must not be overwritten.
std::uint32_t XcbLink::PutShared(const SharedPixels& from, std::size_t offset, int width,
                                 int height, int x, int y, bool completion) {
  return xcb_shm_put_image(s_.connection, s_.window, s_.gc, U16(width), U16(height), 0, 0,
                           U16(width), U16(height), S16(x), S16(y), s_.screen->root_depth,
                           XCB_IMAGE_FORMAT_Z_PIXMAP, completion ? 1 : 0, from.segment,
                           static_cast<std::uint32_t>(offset))
      .sequence;
}

std::uint32_t XcbLink::PutPixels(const std::uint8_t* pixels, int width, int height, int x, int y) {
  const auto bytes = static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) * 4;
  return xcb_put_image(s_.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, s_.window, s_.gc, U16(width),
                       U16(height), S16(x), S16(y), 0, s_.screen->root_depth, bytes, pixels)
      .sequence;
}

void XcbLink::SetFillColour(std::uint32_t colour) {
  // The colour stays in the context for every later Fill; the puts, being in Z format, do not use
  // it.
  xcb_change_gc(s_.connection, s_.gc, XCB_GC_FOREGROUND, &colour);
}

std::uint32_t XcbLink::Fill(std::span<const xcb_rectangle_t> rectangles) {
  return xcb_poly_fill_rectangle(s_.connection, s_.window, s_.gc,
                                 static_cast<std::uint32_t>(rectangles.size()), rectangles.data())
      .sequence;
}

std::uint8_t XcbLink::CompletionType() const {
  // The server assigns extension event numbers when it is asked for the extension, so the type is
  // a sum made at run time.
  return static_cast<std::uint8_t>(s_.shmFirstEvent + XCB_SHM_COMPLETION);
}

std::uint8_t XcbLink::ShmFirstError() const {
  return s_.shmFirstError;
}

PixelRect XcbLink::MapWindow() {
  // A window still there is mapped again as it is; after DestroyWindow has cleared the id, a new
  // one is made.
  if (!s_.window) {
    const int scale = DefaultWindowScale(s_.usableWidth, s_.usableHeight);
    s_.MakeWindow(ReferenceWidthPx * scale, ReferenceHeightPx * scale);
  }
  xcb_map_window(s_.connection, s_.window);
  // Named after the map, so that whoever finds the window by its name finds it mapped.
  s_.NameWindow(ProgramTitle);
  xcb_flush(s_.connection);
  return {s_.windowX, s_.windowY, s_.windowWidth, s_.windowHeight};
}

void XcbLink::DestroyWindow() {
  if (!s_.window) return;
  xcb_destroy_window(s_.connection, s_.window);
  xcb_flush(s_.connection);
  // Zero marks that there is no window: a second call then does nothing, and MapWindow makes a new
  // one.
  s_.window = 0;
}

WindowSize XcbLink::Screen() const {
  return {s_.screen->width_in_pixels, s_.screen->height_in_pixels};
}

void XcbLink::MoveResize(const PixelRect& to) {
  // The values must stand in the order of the mask's bits: x, y, width, height. A negative place
  // survives the cast, as the server reads the low 16 bits as signed: -10 is sent as 0xFFFFFFF6.
  const std::uint32_t values[] = {
      static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y),
      static_cast<std::uint32_t>(to.width), static_cast<std::uint32_t>(to.height)};
  xcb_configure_window(s_.connection, s_.window,
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                           XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void XcbLink::Resize(WindowSize to) {
  const std::uint32_t values[] = {static_cast<std::uint32_t>(to.width),
                                  static_cast<std::uint32_t>(to.height)};
  xcb_configure_window(s_.connection, s_.window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                       values);
}

void XcbLink::Grab() {
  // The server handles no other client's requests until Ungrab reaches it, so Ungrab must be
  // followed by a Flush, or the whole desktop stays frozen.
  xcb_grab_server(s_.connection);
}

void XcbLink::Ungrab() {
  xcb_ungrab_server(s_.connection);
}

std::optional<WindowSize> XcbLink::AskSize() {
  auto reply = Take(
      xcb_get_geometry_reply(s_.connection, xcb_get_geometry(s_.connection, s_.window), nullptr));
  return GeometrySize(ReplyBytes(reply.get()));
}

bool XcbLink::AskManaged() {
  // A window manager redirects the root window's substructure to itself.
  auto reply = Take(xcb_get_window_attributes_reply(
      s_.connection, xcb_get_window_attributes(s_.connection, s_.screen->root), nullptr));
  return RedirectsSubstructure(ReplyBytes(reply.get()));
}

bool XcbLink::AskManagerFullScreen() {
  xcb_connection_t* c = s_.connection;
  // The length counts 4-byte units, so up to 4096 atoms of the manager's list are looked at.
  auto reply = Take(xcb_get_property_reply(
      c, xcb_get_property(c, 0, s_.screen->root, s_.atoms.netSupported, XCB_ATOM_ATOM, 0, 4096),
      nullptr));
  return X11Values(ReplyBytes(reply.get())).Contains(s_.atoms.netFullScreen);
}

void XcbLink::ToggleManagerFullScreen() {
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = s_.window;
  message.type = s_.atoms.netState;
  message.data.data32[0] = 2;  // toggle
  message.data.data32[1] = s_.atoms.netFullScreen;
  message.data.data32[3] = 1;  // asked by an application
  // Sent to the root with these masks, the message reaches the window manager, which keeps the
  // state itself; so a toggle needs no record here of whether the window is full screen.
  xcb_send_event(s_.connection, 0, s_.screen->root,
                 XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                 reinterpret_cast<const char*>(&message));
}

bool XcbLink::IsClose(const xcb_client_message_event_t& message) const {
  return message.type == s_.atoms.protocols && message.data.data32[0] == s_.atoms.deleteWindow;
}

X11Event XcbLink::WaitForEvent() {
  return X11Event(xcb_wait_for_event(s_.connection));
}

X11Event XcbLink::PollForEvent() {
  return X11Event(xcb_poll_for_event(s_.connection));
}

X11Event XcbLink::PollForQueuedEvent() {
  // Takes only what xcb has already read, without touching the socket, unlike PollForEvent.
  return X11Event(xcb_poll_for_queued_event(s_.connection));
}

void XcbLink::Flush() {
  xcb_flush(s_.connection);
}

bool XcbLink::Broken() const {
  return xcb_connection_has_error(s_.connection) != 0;
}

bool XcbLink::Sleep(int wakeFd) {
  pollfd sources[] = {{xcb_get_file_descriptor(s_.connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
  // Waits without a time limit for the socket or `wakeFd`. Events already in xcb's queue do not
  // make the socket readable, so they must be taken first or this sleeps over them. A signal that
  // cuts the wait short leaves both results 0 and gives false, so the caller must look again.
  poll(sources, 2, -1);
  return sources[1].revents != 0;
}
