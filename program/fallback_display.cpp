#include "program/fallback_display.h"

#include <utility>

namespace {

// Stands in when neither display exists: no screen, and a wait that ends the program with a
// break rather than hang.
class NoDisplay : public Display {
 public:
  bool CanShowScreen() override { return false; }
  bool OpenScreen(int, int) override { return false; }
  void CloseScreen() override {}
  void SetTitle(std::string_view) override {}
  void Present(const FrameView&) override {}
  void WaitInput(const FrameView&, InputSink& input) override { input.BreakTyped(); }
  void PollInput(InputSink&) override {}
};

}  // namespace

FallbackDisplay::FallbackDisplay(std::unique_ptr<Display> preferred, Maker makeOther)
    : preferred_(std::move(preferred)), makeOther_(std::move(makeOther)) {
  waking_.store(preferred_.get());
}

Display* FallbackDisplay::Chosen() {
  if (!chosen_) {
    chosen_ = true;
    if (!preferred_ || !preferred_->CanShowScreen()) {
      if (makeOther_) other_ = makeOther_();
      if (!other_) other_ = std::make_unique<NoDisplay>();
      waking_.store(other_.get());
    }
  }
  return other_ ? other_.get() : preferred_.get();
}

bool FallbackDisplay::CanShowScreen() {
  return Chosen()->CanShowScreen();
}

bool FallbackDisplay::OpenScreen(int width, int height) {
  return Chosen()->OpenScreen(width, height);
}

void FallbackDisplay::CloseScreen() {
  if (chosen_) Chosen()->CloseScreen();
}

void FallbackDisplay::SetTitle(std::string_view title) {
  if (chosen_) Chosen()->SetTitle(title);
}

void FallbackDisplay::Present(const FrameView& frame) {
  Chosen()->Present(frame);
}

void FallbackDisplay::WaitInput(const FrameView& frame, InputSink& input) {
  Chosen()->WaitInput(frame, input);
}

void FallbackDisplay::PollInput(InputSink& input) {
  // Text before graphics must not wait for the choice: nothing can have been typed at a
  // screen that is not there yet.
  if (chosen_) Chosen()->PollInput(input);
}

void FallbackDisplay::WakeFromSignal() {
  if (Display* display = waking_.load()) display->WakeFromSignal();
}
