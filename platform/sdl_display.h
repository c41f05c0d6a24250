// The host display: one SDL2 window that shows the emulated screen at 4:3 with crisp pixels.
#pragma once

#include <memory>

#include "platform/display.h"

class SdlDisplay : public Display {
 public:
  SdlDisplay();
  ~SdlDisplay() override;

  std::int16_t DetectAdapter() override;
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  InputEvent WaitInput(const FrameView& frame) override;
  bool TakeBreak() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
