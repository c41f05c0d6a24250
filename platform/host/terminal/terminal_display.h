// The emulated screen drawn in the terminal the program runs in (over ssh, with no window
// system): sixel, the kitty protocol, iTerm2's images or coloured text cells, whichever the
// terminal speaks (the terminal's answers and libchafa tell which; libchafa draws the text
// cells, and the images are written here). Keys come from the terminal in raw mode.
#pragma once

#include <memory>

#include "platform/host/display.h"

class TerminalDisplay : public Display {
 public:
  TerminalDisplay();
  ~TerminalDisplay() override;
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool CanShowScreen() override;
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  void SetTitle(std::string_view title) override;
  void Present(const FrameView& frame) override;
  void WaitInput(const FrameView& frame, InputSink& input) override;
  void PollInput(InputSink& input) override;
  void WakeFromSignal() override;

  struct State;

 private:
  void Draw(const FrameView& frame);

  std::unique_ptr<State> state_;
};
