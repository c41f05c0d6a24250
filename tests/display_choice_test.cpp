// Which display the program uses, and a break from outside waking a key wait that sleeps with
// no timeout.
#include <poll.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "platform/host/wake_pipe.h"
#include "platform/machine/run.h"
#include "platform/system.h"
#include "program/fallback_display.h"
#include "tests/support/test_support.h"

namespace {

// A headless display that notes what it was asked.
class NotingDisplay : public HeadlessDisplay {
 public:
  int polls = 0;
  int wakes = 0;
  void PollInput(InputSink&) override { ++polls; }
  void WakeFromSignal() override { ++wakes; }
};

struct Made {
  int count = 0;
  NotingDisplay* display = nullptr;
};

FallbackDisplay::Maker Maker(Made& made) {
  return [&made] {
    ++made.count;
    auto display = std::make_unique<NotingDisplay>();
    made.display = display.get();
    return display;
  };
}

class IgnoringSink : public InputSink {
 public:
  void KeyPressed(const KeyPress&) override {}
  void KeyReleased(const KeyPress&) override {}
  void FocusLost() override {}
  void BreakTyped() override {}
};

TEST(DisplayChoice, ThePreferredDisplayServesWhenItCanShowAScreen) {
  auto preferred = std::make_unique<NotingDisplay>();
  NotingDisplay& first = *preferred;
  Made made;
  FallbackDisplay display(std::move(preferred), Maker(made));
  IgnoringSink sink;
  // Text before graphics asks nothing of either, so that the choice does not wait for it.
  display.PollInput(sink);
  EXPECT_EQ(first.polls, 0);
  EXPECT_TRUE(display.CanShowScreen());
  EXPECT_TRUE(display.OpenScreen(640, 480));
  display.PollInput(sink);
  display.WakeFromSignal();
  EXPECT_EQ(first.screensOpened, 1);
  EXPECT_EQ(first.polls, 1);
  EXPECT_EQ(first.wakes, 1);
  EXPECT_EQ(made.count, 0);
}

TEST(DisplayChoice, TheOtherIsMadeOnceWhenThePreferredCannotShowOne) {
  auto preferred = std::make_unique<NotingDisplay>();
  preferred->canShow = false;
  NotingDisplay& first = *preferred;
  Made made;
  FallbackDisplay display(std::move(preferred), Maker(made));
  EXPECT_TRUE(display.CanShowScreen());
  EXPECT_TRUE(display.OpenScreen(640, 480));
  display.WakeFromSignal();
  ASSERT_EQ(made.count, 1);
  EXPECT_EQ(made.display->screensOpened, 1);
  EXPECT_EQ(made.display->wakes, 1);
  EXPECT_EQ(first.screensOpened, 0);
  EXPECT_EQ(first.wakes, 0);
}

TEST(DisplayChoice, WithNeitherThereIsNoScreenAndAWaitEndsInABreak) {
  FallbackDisplay display(nullptr, [] { return std::unique_ptr<Display>(); });
  EXPECT_FALSE(display.CanShowScreen());
  EXPECT_FALSE(display.OpenScreen(640, 480));
  struct : IgnoringSink {
    int breaks = 0;
    void BreakTyped() override { ++breaks; }
  } sink;
  display.WaitInput(FrameView{}, sink);
  EXPECT_EQ(sink.breaks, 1);
}

// A key wait as the window displays have it: asleep in poll() with no timeout until woken.
class SleepingDisplay : public HeadlessDisplay {
 public:
  WakePipe wake;
  std::atomic<bool> waiting{false};
  bool overslept = false;
  void WaitInput(const FrameView&, InputSink&) override {
    waiting = true;
    pollfd source{wake.ReadEnd(), POLLIN, 0};
    // Only so that a broken wake-up fails the test instead of hanging it.
    overslept = poll(&source, 1, 10000) == 0;
    wake.Drain();
  }
  void WakeFromSignal() override { wake.Wake(); }
};

TEST(DisplayChoice, ABreakFromOutsideWakesTheKeyWait) {
  SleepingDisplay display;
  std::thread signal([&display] {
    while (!display.waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The wait may not have reached poll() yet; a wake given before is kept for it.
    RequestBreak();  // as the SIGINT handler does
  });
  const RunResult result = RunEntry(display, [] { ReadKeyByte(); });
  signal.join();
  EXPECT_FALSE(display.overslept);
  EXPECT_EQ(result.status, 255);
  EXPECT_EQ(result.console, "^C\n");
}

}  // namespace
