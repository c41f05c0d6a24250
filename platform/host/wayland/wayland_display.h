// The native Wayland display: one xdg-shell window whose frames go in wl_shm buffers, drawn
// crisp at the window's size in the device's pixels, only the rows that changed damaged, paced
// by the compositor's frame callbacks; keys from the compositor's keymap through libxkbcommon.
// Nothing in it waits on a timer: the key wait sleeps on the connection and the signal wake-up
// (and on a held key's repeat, while one is held).
#pragma once

#include <memory>

#include "platform/host/display.h"

class WaylandDisplay : public Display {
 public:
  WaylandDisplay();
  ~WaylandDisplay() override;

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
