// The native X11 display: one window on XCB, frames copied to it through shared memory where
// the server can map it, else in the requests themselves (TCP, ssh -X). It starts connecting
// as soon as it is made, on a platform thread, while the program reads its arguments and its
// first picture.
#pragma once

#include <memory>

#include "platform/host/display.h"

class X11Display : public Display {
 public:
  X11Display();
  ~X11Display() override;

  bool CanShowScreen() override;
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  void SetTitle(std::string_view title) override;
  void Present(const FrameView& frame) override;
  void WaitInput(const FrameView& frame, InputSink& input) override;
  void PollInput(InputSink& input) override;
  void WakeFromSignal() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
