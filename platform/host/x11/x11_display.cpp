/*
 * Hands the display's calls to an X11Dispatch, which exists once Start has collected the session
 * from the connecting thread. CanShowScreen, OpenScreen and WaitInput may block on that. Titles
 * and frames given before OpenScreen are dropped.
 */
#include "platform/host/x11/x11_display.h"

#include "platform/host/wake_pipe.h"
#include "platform/host/x11/x11_connection.h"
#include "platform/host/x11/x11_dispatch.h"
#include "platform/host/x11/x11_xcb_link.h"

struct X11Display::State {
  // Made before the connection starts, since a signal may reach it from then on.
  WakePipe wake;
  X11Startup startup;
  bool started = false;
  // Each of these is made from the one before; destruction in reverse keeps link alive under
  // dispatch.
  std::unique_ptr<X11Session> session;
  std::unique_ptr<XcbLink> link;
  std::unique_ptr<X11Dispatch> dispatch;

  bool Start() {
    // Wait gives its session only once, so a failed connection is not tried again.
    if (!started) {
      started = true;
      session = startup.Wait();
      if (session) {
        link = std::make_unique<XcbLink>(*session);
        dispatch = std::make_unique<X11Dispatch>(*link);
      }
    }
    return dispatch && !dispatch->Lost();
  }
};

X11Display::X11Display() : state_(std::make_unique<State>()) {}

X11Display::~X11Display() {
  if (state_->dispatch) state_->dispatch->Close();
}

bool X11Display::CanShowScreen() {
  return state_->Start();
}

bool X11Display::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!s.Start()) return false;
  s.dispatch->Open(width, height);
  return true;
}

void X11Display::CloseScreen() {
  if (state_->dispatch) state_->dispatch->Close();
}

void X11Display::SetTitle(std::string_view title) {
  if (state_->dispatch) state_->dispatch->SetTitle(title);
}

void X11Display::Present(const FrameView& frame) {
  if (state_->dispatch) state_->dispatch->Present(frame);
}

void X11Display::WaitInput(const FrameView& frame, InputSink& input) {
  State& s = *state_;
  // Without a server no event would end the sleep, so every such call reports a break instead.
  if (!s.Start()) {
    input.BreakTyped();
    return;
  }
  s.dispatch->Wait(frame, input, s.wake);
}

void X11Display::PollInput(InputSink& input) {
  State& s = *state_;
  // Skips Start, so polling does not block on an unfinished connection.
  if (s.dispatch && !s.dispatch->Lost()) s.dispatch->HandlePending(input);
}

void X11Display::WakeFromSignal() {
  // Needs no connection: the pipe alone ends the dispatch's sleep.
  state_->wake.Wake();
}
