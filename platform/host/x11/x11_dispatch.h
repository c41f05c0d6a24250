// The X11 display's events, handed to its window, its presenter and its keys, over a link to
// the server: what the display does between opening its window and closing it.
#pragma once

#include <string_view>

#include "platform/host/display.h"
#include "platform/host/wake_pipe.h"
#include "platform/host/x11/x11_key_input.h"
#include "platform/host/x11/x11_link.h"
#include "platform/host/x11/x11_presenter.h"
#include "platform/host/x11/x11_window.h"

class X11Dispatch {
 public:
  explicit X11Dispatch(X11Link& link) : link_(link), window_(link), presenter_(link) {}

  // Maps the window for frames of this size.
  void Open(int frameWidth, int frameHeight);
  void Close();
  void SetTitle(std::string_view title);
  void Present(const FrameView& frame);
  // Handles every event that has come, then sleeps until the next (or a wake-up) when none did
  // and nothing needs presenting; presents again when something asks for it.
  void Wait(const FrameView& frame, InputSink& input, const WakePipe& wake);
  // Handles every event that has come, without waiting; whether there was any.
  bool HandlePending(InputSink& input);
  // The connection broke, or the window is gone: the display shows nothing any more.
  bool Lost() const { return lost_; }

  const X11Window& Window() const { return window_; }
  const X11Presenter& Presenter() const { return presenter_; }

 private:
  X11Event NextEvent();
  void Handle(X11Event event, InputSink& input);
  bool TakesTheWindowAway(const xcb_generic_error_t& error) const;

  X11Link& link_;
  X11Window window_;
  X11Presenter presenter_;
  X11KeyInput keys;
  bool lost_ = false;
  bool mapped_ = false;
  bool presentPending_ = false;
  int frameWidth_ = 0;
  int frameHeight_ = 0;
};
