// The link of the X11 display's parts to a real X server, over the session's XCB connection.
#pragma once

#include <memory>
#include <vector>

#include "platform/host/x11/x11_connection.h"
#include "platform/host/x11/x11_link.h"

// Borrows the session, which must outlive the link with its connection still open: destroying the
// link destroys the images in shared_, and each sends a detach request on that connection.
class XcbLink : public X11Link {
 public:
  explicit XcbLink(X11Session& session) : s_(session) {}

  SharedPixels Ring() const override;
  // Empty when the memory cannot be made or the server refuses it; otherwise the pixels stay
  // mapped until Unshare or the link's end.
  std::optional<SharedPixels> Share(std::size_t bytes) override;
  void Unshare(const SharedPixels& memory) override;
  std::uint32_t PutShared(const SharedPixels& from, std::size_t offset, int width, int height,
                          int x, int y, bool completion) override;
  bool Shares() const override { return s_.shares; }
  std::uint32_t PutPixels(const std::uint8_t* pixels, int width, int height, int x, int y) override;
  std::size_t LargestPut() const override { return s_.largestPut; }
  void SetFillColour(std::uint32_t colour) override;
  std::uint32_t Fill(std::span<const xcb_rectangle_t> rectangles) override;
  std::uint8_t CompletionType() const override;
  std::uint8_t ShmFirstError() const override;

  PixelRect MapWindow() override;
  void DestroyWindow() override;
  // Zero after DestroyWindow, until MapWindow makes another window.
  xcb_window_t Window() const override { return s_.window; }
  void NameWindow(std::string_view title) override { s_.NameWindow(title); }
  WindowSize Screen() const override;
  void MoveResize(const PixelRect& to) override;
  void Resize(WindowSize to) override;
  void Grab() override;
  void Ungrab() override;
  std::optional<WindowSize> AskSize() override;
  bool AskManaged() override;
  bool AskManagerFullScreen() override;
  void ToggleManagerFullScreen() override;
  bool IsClose(const xcb_client_message_event_t& message) const override;
  const X11Keyboard& Keyboard() const override { return s_.keyboard; }
  void ReadKeyboard() override { s_.ReadKeyboard(); }

  // WaitForEvent blocks, PollForEvent reads the socket but returns at once, and PollForQueuedEvent
  // looks only at events already read.
  X11Event WaitForEvent() override;
  X11Event PollForEvent() override;
  X11Event PollForQueuedEvent() override;
  void Flush() override;
  bool Broken() const override;
  // True when wakeFd has something to report, even if the server does too.
  bool Sleep(int wakeFd) override;

 private:
  X11Session& s_;
  // Memory shared beside the ring.
  std::vector<std::unique_ptr<ShmImage>> shared_;
};
