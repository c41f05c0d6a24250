// The host display: one SDL2 window that shows the emulated screen at 4:3 with crisp pixels.
#pragma once

#include <memory>

#include "platform/host/display.h"

class SdlDisplay : public Display {
 public:
  // `onlyDriver`, when not null, is the one SDL video driver to start ("wayland").
  explicit SdlDisplay(const char* onlyDriver = nullptr);
  ~SdlDisplay() override;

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
