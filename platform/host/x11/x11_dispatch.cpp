#include "platform/host/x11/x11_dispatch.h"

#include <xcb/shm.h>

#include <utility>

bool X11Dispatch::TakesTheWindowAway(const xcb_generic_error_t& error) const {
  switch (error.error_code) {
    case XCB_WINDOW:
    case XCB_DRAWABLE:
      return error.resource_id == link_.Window();
    case XCB_G_CONTEXT:
      return true;
    default:
      return error.error_code == link_.ShmFirstError() + XCB_SHM_BAD_SEG &&
             error.resource_id == link_.Ring().segment;
  }
}

void X11Dispatch::Open(int frameWidth, int frameHeight) {
  frameWidth_ = frameWidth;
  frameHeight_ = frameHeight;
  if (mapped_ || lost_) return;
  window_.Opened(link_.MapWindow());
  mapped_ = true;
  // The server clears the window to its black background as it maps it, before any present
  // that follows.
  presenter_.Cleared();
}

void X11Dispatch::Close() {
  if (!mapped_) return;
  link_.DestroyWindow();
  mapped_ = false;
  window_.Closed();
  presenter_.Forget();
  keys.Reset();
}

void X11Dispatch::SetTitle(std::string_view title) {
  if (lost_ || !mapped_) return;
  link_.NameWindow(title);
  link_.Flush();
}

void X11Dispatch::Present(const FrameView& frame) {
  presentPending_ = false;
  if (lost_ || !mapped_ || frame.width != frameWidth_ || frame.height != frameHeight_) return;
  presenter_.Present(frame, window_.PictureArea());
}

// The next event: one read while waiting for a completion first, then the connection's.
X11Event X11Dispatch::NextEvent() {
  std::deque<X11Event>& deferred = presenter_.Deferred();
  if (!deferred.empty()) {
    X11Event event = std::move(deferred.front());
    deferred.pop_front();
    return event;
  }
  return link_.PollForEvent();
}

void X11Dispatch::Handle(X11Event event, InputSink& input) {
  const xcb_generic_event_t& generic = *event;
  switch (X11EventType(generic)) {
    case 0: {
      const auto& error = reinterpret_cast<const xcb_generic_error_t&>(generic);
      presenter_.Refused(error);
      // Most refusals cost one request (a property, a size, a copy shown again later). One
      // that takes the window or its memory away ends the program as a break does, through
      // its exit routine.
      if (!TakesTheWindowAway(error)) return;
      lost_ = true;
      input.BreakTyped();
      return;
    }
    case XCB_KEY_PRESS: {
      const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(generic);
      if (keys.Pressed(link_.Keyboard(), press.detail, press.state, input) ==
          X11KeyInput::Action::ToggleFullScreen) {
        window_.ToggleFullScreen();
      }
      return;
    }
    case XCB_KEY_RELEASE: {
      const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(generic);
      // The server's auto-repeat sends a release and a press of the same key at the same
      // moment: the key stays held, and the press is a repeat.
      X11Event next = NextEvent();
      if (next && X11EventType(*next) == XCB_KEY_PRESS) {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
        if (press.detail == release.detail && press.time == release.time) {
          Handle(std::move(next), input);
          return;
        }
      }
      keys.Released(release.detail, input);
      if (next) Handle(std::move(next), input);
      return;
    }
    case XCB_EXPOSE:
      if (reinterpret_cast<const xcb_expose_event_t&>(generic).window == link_.Window() &&
          presenter_.ExposedSinceCovered(generic)) {
        presenter_.Forget();
        presentPending_ = true;
      }
      return;
    case XCB_CONFIGURE_NOTIFY: {
      const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(generic);
      if (configure.window != link_.Window()) return;
      if (window_.Configured(configure)) {
        presenter_.Forget();
        presentPending_ = true;
      }
      return;
    }
    case XCB_DESTROY_NOTIFY:
      if (reinterpret_cast<const xcb_destroy_notify_event_t&>(generic).window == link_.Window()) {
        // Another client destroyed the window: the program ends as by its close button.
        mapped_ = false;
        lost_ = true;
        input.BreakTyped();
      }
      return;
    case XCB_CLIENT_MESSAGE:
      if (link_.IsClose(reinterpret_cast<const xcb_client_message_event_t&>(generic))) {
        input.BreakTyped();
      }
      return;
    case XCB_FOCUS_OUT:
      keys.FocusLost(input);
      return;
    case XCB_KEYMAP_NOTIFY: {
      const auto& keymap = reinterpret_cast<const xcb_keymap_notify_event_t&>(generic);
      keys.HeldAtFocus(keymap.keys);
      return;
    }
    case XCB_MAPPING_NOTIFY: {
      const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(generic);
      if (mapping.request != XCB_MAPPING_POINTER) link_.ReadKeyboard();
      return;
    }
    default:
      if (presenter_.IsCompletion(generic)) presenter_.Completed(generic);
      return;
  }
}

bool X11Dispatch::HandlePending(InputSink& input) {
  bool any = false;
  while (!lost_) {
    X11Event event = NextEvent();
    if (!event) break;
    any = true;
    Handle(std::move(event), input);
  }
  if (!lost_ && link_.Broken()) {
    // The server went away, or the connection broke: the same way out as a refused request.
    presenter_.Broken();
    lost_ = true;
    input.BreakTyped();
    any = true;
  }
  return any;
}

void X11Dispatch::Wait(const FrameView& frame, InputSink& input, const WakePipe& wake) {
  if (lost_) {
    input.BreakTyped();
    return;
  }
  if (!HandlePending(input) && !presentPending_) {
    link_.Flush();
    // The flush may have read events into libxcb's queue, where poll() does not see them.
    if (X11Event queued = link_.PollForQueuedEvent()) {
      Handle(std::move(queued), input);
    } else if (link_.Sleep(wake.ReadEnd())) {
      // No timeout: the server's events or a signal's wake-up end the sleep.
      wake.Drain();
    }
    HandlePending(input);
  }
  if (presentPending_) Present(frame);
}
