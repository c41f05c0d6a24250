// A display that is one of two: the preferred one when it can show a screen, else the other,
// made only then. The choice waits for the first question that needs a screen, so that the
// preferred display can connect in the background meanwhile.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/host/display.h"

class FallbackDisplay : public Display {
 public:
  using Maker = std::function<std::unique_ptr<Display>()>;
  // `preferred` may be null; `makeOther` may return null (no display at all then).
  FallbackDisplay(std::unique_ptr<Display> preferred, Maker makeOther);

  bool CanShowScreen() override;
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  void SetTitle(std::string_view title) override;
  void Present(const FrameView& frame) override;
  void WaitInput(const FrameView& frame, InputSink& input) override;
  void PollInput(InputSink& input) override;
  void WakeFromSignal() override;

 private:
  Display* Chosen();

  std::unique_ptr<Display> preferred_;
  std::unique_ptr<Display> other_;
  Maker makeOther_;
  bool chosen_ = false;
  // What a signal handler wakes: the preferred display until the choice falls on the other.
  // Both stay alive until the end, so a handler never reaches a destroyed one.
  std::atomic<Display*> waking_{nullptr};
};
