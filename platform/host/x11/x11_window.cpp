#include "platform/host/x11/x11_window.h"

#include <algorithm>

void X11Window::Opened(const PixelRect& geometry) {
  geometry_ = geometry;
}

void X11Window::Closed() {
  fullScreen_ = false;
}

bool X11Window::Configured(const xcb_configure_notify_event_t& configure) {
  geometry_.x = configure.x;
  geometry_.y = configure.y;
  if (configure.width < ReferenceWidthPx || configure.height < ReferenceHeightPx ||
      configure.width > LargestPictureSidePx || configure.height > LargestPictureSidePx) {
    HoldLimits();
  }
  if (configure.width == geometry_.width && configure.height == geometry_.height) return false;
  geometry_.width = configure.width;
  geometry_.height = configure.height;
  return true;
}

void X11Window::HoldLimits() {
  // The event may be stale: another client may have resized the window since. The size is
  // read and set with the server held, so that the last size asked is never undone.
  link_.Grab();
  // A window manager holds the limits it was given itself, or has reasons not to.
  if (!link_.AskManaged()) {
    if (const std::optional<WindowSize> now = link_.AskSize()) {
      const WindowSize within{std::clamp(now->width, ReferenceWidthPx, LargestPictureSidePx),
                              std::clamp(now->height, ReferenceHeightPx, LargestPictureSidePx)};
      if (within != *now) link_.Resize(within);
    }
  }
  link_.Ungrab();
  link_.Flush();
}

void X11Window::ToggleFullScreen() {
  if (!managerDoesFullScreen_) managerDoesFullScreen_ = link_.AskManagerFullScreen();
  if (*managerDoesFullScreen_) {
    link_.ToggleManagerFullScreen();
  } else {
    if (!fullScreen_) windowedGeometry_ = geometry_;
    const WindowSize screen = link_.Screen();
    link_.MoveResize(fullScreen_ ? windowedGeometry_
                                 : PixelRect{0, 0, screen.width, screen.height});
    fullScreen_ = !fullScreen_;
  }
  link_.Flush();
}

PixelRect X11Window::PictureArea() const {
  // The picture is never made larger than this, whatever the window's size (a client with no
  // window manager to stop it can make one 32767 pixels square): at a scale that is not whole
  // the shared memory holds the picture at its shown size, and an output row of it must fit a
  // slot of the ring many times over.
  constexpr int MaxPictureWidthPx = LargestPictureSidePx;
  PixelRect area = PictureRect(geometry_.width, geometry_.height);
  if (area.width > MaxPictureWidthPx) {
    area.width = MaxPictureWidthPx;
    area.height = MaxPictureWidthPx * ReferenceHeightPx / ReferenceWidthPx;
    area.x = (geometry_.width - area.width) / 2;
    area.y = (geometry_.height - area.height) / 2;
  }
  return area;
}
