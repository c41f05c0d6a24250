// The window's geometry as the server last told it, its limits, and full screen.
#pragma once

#include <optional>

#include "platform/host/picture_rect.h"
#include "platform/host/x11/x11_link.h"

class X11Window {
 public:
  explicit X11Window(X11Link& link) : link_(link) {}

  // Mapped with this place and size; the server's ConfigureNotify events tell every change
  // from then on.
  void Opened(const PixelRect& geometry);
  void Closed();
  // A ConfigureNotify of the window: whether its size changed.
  bool Configured(const xcb_configure_notify_event_t& configure);
  // Alt+Enter: the window manager's full screen where it has one, else the window made as
  // large as the screen by the program itself.
  void ToggleFullScreen();
  // The picture's place in the window.
  PixelRect PictureArea() const;
  WindowSize Size() const { return {geometry_.width, geometry_.height}; }

 private:
  // The window made smaller than 640x480 or larger than LargestPictureSidePx a side by a client
  // that no window manager stopped: back within the limits.
  void HoldLimits();

  X11Link& link_;
  PixelRect geometry_;
  std::optional<bool> managerDoesFullScreen_;
  bool fullScreen_ = false;
  PixelRect windowedGeometry_;
};
