// What the X11 display's parts ask of the connection to the server: the requests they make and
// the events they read, behind one small interface, so that a fake server drives them in tests.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

#include "platform/host/picture_rect.h"
#include "platform/host/x11/x11_keyboard.h"

// The shared memory that presents pass their pixels through: a few slots of a band each, taken
// in turn, so that the server copies one band while the next is written. Small, so that it
// is quickly made, stays in the caches, and costs little resident memory.
constexpr std::size_t RingSlotBytes = 256 * 1024;
constexpr int RingSlots = 4;

struct FreeX11Event {
  void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
// An event or an error as libxcb hands it over, freed with free().
using X11Event = std::unique_ptr<xcb_generic_event_t, FreeX11Event>;

inline int X11EventType(const xcb_generic_event_t& event) {
  return event.response_type & 0x7f;
}

// Whether the event came at or after the request with sequence number `request`: events carry
// the last request the server had read when it made them (libxcb widens it to 32 bits).
inline bool CameAfter(const xcb_generic_event_t& event, std::uint32_t request) {
  return static_cast<std::int32_t>(event.full_sequence - request) >= 0;
}

// Memory shared with the server, which copies pixels from it.
struct SharedPixels {
  std::uint8_t* pixels = nullptr;
  std::size_t bytes = 0;
  std::uint32_t segment = 0;
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

class X11Link {
 public:
  virtual ~X11Link() = default;

  // The presenter's: the ring of slots made at connection, more memory, and the copies.
  virtual SharedPixels Ring() const = 0;
  virtual std::optional<SharedPixels> Share(std::size_t bytes) = 0;
  virtual void Unshare(const SharedPixels& memory) = 0;
  // Copies a block from shared memory into the window at (x, y), with a completion event when
  // `completion`; the request's sequence number.
  virtual std::uint32_t PutShared(const SharedPixels& from, std::size_t offset, int width,
                                  int height, int x, int y, bool completion) = 0;
  // Whether the server reads pixels from shared memory; else each copy carries its pixels
  // (a remote server: TCP, ssh -X), in requests of at most LargestPut bytes of them.
  virtual bool Shares() const = 0;
  virtual std::uint32_t PutPixels(const std::uint8_t* pixels, int width, int height, int x,
                                  int y) = 0;
  virtual std::size_t LargestPut() const = 0;
  virtual void SetFillColour(std::uint32_t colour) = 0;
  virtual std::uint32_t Fill(std::span<const xcb_rectangle_t> rectangles) = 0;
  // The event type of a completion, and the first error code of shared memory.
  virtual std::uint8_t CompletionType() const = 0;
  virtual std::uint8_t ShmFirstError() const = 0;

  // The window's: made (when not yet) and mapped, with its place and size as made.
  virtual PixelRect MapWindow() = 0;
  virtual void DestroyWindow() = 0;
  virtual xcb_window_t Window() const = 0;
  virtual void NameWindow(std::string_view title) = 0;
  virtual WindowSize Screen() const = 0;
  virtual void MoveResize(const PixelRect& to) = 0;
  virtual void Resize(WindowSize to) = 0;
  // The server held for this client alone, so that what is read stays so until it lets go.
  virtual void Grab() = 0;
  virtual void Ungrab() = 0;
  // The window's size as the server has it now (a round trip), and whether a window manager
  // decides the sizes of windows.
  virtual std::optional<WindowSize> AskSize() = 0;
  virtual bool AskManaged() = 0;
  // Whether the window manager makes windows full screen (_NET_WM_STATE_FULLSCREEN), and the
  // request to it to toggle it.
  virtual bool AskManagerFullScreen() = 0;
  virtual void ToggleManagerFullScreen() = 0;
  // Whether a client message is the window manager's close (WM_DELETE_WINDOW).
  virtual bool IsClose(const xcb_client_message_event_t& message) const = 0;
  virtual const X11Keyboard& Keyboard() const = 0;
  virtual void ReadKeyboard() = 0;

  // Events: waited for, read without waiting, or only those read already.
  virtual X11Event WaitForEvent() = 0;
  virtual X11Event PollForEvent() = 0;
  virtual X11Event PollForQueuedEvent() = 0;
  virtual void Flush() = 0;
  virtual bool Broken() const = 0;
  // Sleeps until the server sends something or `wakeFd` is readable; whether it is.
  virtual bool Sleep(int wakeFd) = 0;
};
