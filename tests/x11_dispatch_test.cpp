// The X11 display's window, presenter and event dispatch, driven through a fake server: what
// they do with the server's events and errors, whatever order and numbers these come in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_x11_link.h"
#include "platform/host/wake_pipe.h"
#include "platform/host/x11/x11_dispatch.h"

namespace {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;

struct Typed : InputSink {
  int breaks = 0;
  void KeyPressed(const KeyPress&) override {}
  void KeyReleased(const KeyPress&) override {}
  void FocusLost() override {}
  void BreakTyped() override { ++breaks; }
};

struct Frame {
  std::vector<std::uint8_t> indices =
      std::vector<std::uint8_t>(static_cast<std::size_t>(FrameWidth) * FrameHeight, 0);
  std::array<std::uint32_t, 16> colours{};
  // The first rows in colour 1.
  explicit Frame(int rows = 8) {
    colours[1] = 0xffffff;
    std::fill_n(indices.begin(), static_cast<std::size_t>(rows) * FrameWidth, 1);
  }
  FrameView View() const { return {indices, FrameWidth, FrameHeight, colours}; }
};

// A display on a fake server, with a frame to show.
struct Rig {
  FakeX11Link server;
  X11Dispatch dispatch{server};
  Typed typed;
  WakePipe wake;
  Frame frame;

  void Open() {
    dispatch.Open(FrameWidth, FrameHeight);
    dispatch.Present(frame.View());
  }
  // A present of 75 rows at scale 2, which take three slots of the ring.
  void TakeThreeSlots() {
    frame = Frame(75);
    Open();
    ASSERT_EQ(server.puts.size(), 3u);
    for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(dispatch.Presenter().SlotBusy(slot));
  }
  // Handles what the server sent, and what the display's own requests made it send.
  void Settle() {
    while (!server.socket.empty() || !server.queue.empty()) dispatch.HandlePending(typed);
  }
  void Expose(std::uint32_t sequence) {
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = FakeX11Link::WindowId;
    expose.width = 100;
    expose.height = 100;
    server.socket.push_back(MakeX11Event(expose, sequence));
  }
};

TEST(X11Dispatch, AnExposureAfterTheLastWholePresentIsAnsweredHoweverManyRequestsLater) {
  struct Case {
    std::uint32_t since;  // requests since the present that painted the whole picture
    bool answered;
  };
  // 16-bit sequence numbers would judge those 32,768 to 65,535 requests later stale.
  for (const Case c :
       {Case{100, true}, Case{40'000, true}, Case{65'535, true}, Case{100'000, true}}) {
    SCOPED_TRACE(std::to_string(c.since));
    Rig rig;
    auto& [server, dispatch, typed, wake, frame] = rig;
    dispatch.Open(FrameWidth, FrameHeight);
    const std::uint32_t first = server.sequence;
    dispatch.Present(frame.View());
    ASSERT_FALSE(server.puts.empty());
    server.sequence = first + c.since;
    xcb_expose_event_t expose{};
    expose.response_type = XCB_EXPOSE;
    expose.window = FakeX11Link::WindowId;
    server.socket.push_back(MakeX11Event(expose, server.Last()));
    const std::size_t puts = server.puts.size();
    dispatch.Wait(frame.View(), typed, wake);
    EXPECT_EQ(server.puts.size() > puts, c.answered);
    EXPECT_EQ(typed.breaks, 0);
  }
}

TEST(X11Dispatch, AnExposureFromBeforeTheWholePresentIsNotAnsweredAgain) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  dispatch.Open(FrameWidth, FrameHeight);
  const std::uint32_t before = server.Last();
  dispatch.Present(frame.View());
  rig.Expose(before);
  const std::size_t puts = server.puts.size();
  dispatch.Wait(frame.View(), typed, wake);
  EXPECT_EQ(server.puts.size(), puts);
}

TEST(X11Dispatch, ACompletionFreesTheSlotItNamesAndAnErrorOnlyThatOfItsRequest) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  rig.TakeThreeSlots();
  // The server read the first two copies, and refused the third.
  server.Complete();
  server.Complete();
  server.SendError(XCB_ALLOC, server.puts[2].sequence, 0);
  // The completion of slot 1 first, alone.
  server.socket.pop_front();
  dispatch.HandlePending(typed);
  EXPECT_TRUE(dispatch.Presenter().SlotBusy(0));
  EXPECT_FALSE(dispatch.Presenter().SlotBusy(1));
  EXPECT_FALSE(dispatch.Presenter().SlotBusy(2));
  EXPECT_EQ(typed.breaks, 0);
  EXPECT_FALSE(dispatch.Lost());
}

TEST(X11Dispatch, AnErrorOnARequestOfOtherSlotsDoesNotFreeThem) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  rig.TakeThreeSlots();
  // A request that is no copy (a fill, a property) is refused while the copies are read.
  server.SendError(XCB_VALUE, server.puts[0].sequence - 1, 0);
  dispatch.HandlePending(typed);
  for (int slot = 0; slot < 3; ++slot) EXPECT_TRUE(dispatch.Presenter().SlotBusy(slot));
  EXPECT_EQ(typed.breaks, 0);
}

TEST(X11Dispatch, OnlyAnErrorThatTakesTheWindowAwayEndsTheProgram) {
  struct Case {
    const char* name;
    std::uint8_t code;
    std::uint32_t resource;
    bool ends;
  };
  const Case cases[] = {
      {"a value out of range", XCB_VALUE, 0, false},
      {"out of memory", XCB_ALLOC, 0, false},
      {"an atom", XCB_ATOM, 77, false},
      {"another client's window", XCB_WINDOW, 0x600001, false},
      {"the window", XCB_WINDOW, FakeX11Link::WindowId, true},
      {"the window as drawable", XCB_DRAWABLE, FakeX11Link::WindowId, true},
      {"the ring", FakeX11Link::FirstShmError, FakeX11Link::RingSegment, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    auto& [server, dispatch, typed, wake, frame] = rig;
    dispatch.Open(FrameWidth, FrameHeight);
    dispatch.Present(frame.View());
    server.SendError(c.code, server.Last(), c.resource);
    dispatch.HandlePending(typed);
    EXPECT_EQ(typed.breaks, c.ends ? 1 : 0);
    EXPECT_EQ(dispatch.Lost(), c.ends);
  }
}

TEST(X11Dispatch, StaleConfigureEventsLeaveTheWindowAtItsLastSize) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  rig.Open();
  // Another client resized the window 3,000 times, past the limits too, then to 1280x960; the
  // events come in late.
  for (int i = 0; i < 3000; ++i) {
    server.SendConfigure({700 + (i * 37) % 9000, 500 + (i * 53) % 9000});
  }
  server.SendConfigure({1280, 960});
  server.size = {1280, 960};
  rig.Settle();
  EXPECT_EQ(server.size, (WindowSize{1280, 960}));
  EXPECT_EQ(dispatch.Window().Size(), (WindowSize{1280, 960}));
}

TEST(X11Dispatch, WithoutAWindowManagerTheProgramHoldsTheWindowsLimits) {
  struct Case {
    WindowSize made;
    bool managed;
    WindowSize held;
  };
  const Case cases[] = {
      {{1, 1}, false, {640, 480}},
      {{320, 240}, false, {640, 480}},
      {{700, 300}, false, {700, 480}},
      {{9000, 9000}, false, {8192, 8192}},
      {{1000, 800}, false, {1000, 800}},
      // A window manager decides: the program does not fight it.
      {{320, 240}, true, {320, 240}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.made.width) + "x" + std::to_string(c.made.height));
    Rig rig;
    auto& [server, dispatch, typed, wake, frame] = rig;
    server.managed = c.managed;
    dispatch.Open(FrameWidth, FrameHeight);
    server.size = c.made;
    server.SendConfigure(c.made);
    while (!server.socket.empty()) dispatch.HandlePending(typed);
    EXPECT_EQ(server.size, c.held);
    EXPECT_EQ(dispatch.Window().Size(), c.held);
  }
}

TEST(X11Dispatch, SharedMemoryOfALargeWindowIsGivenBackWhenItShrinks) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  const std::size_t ring = server.SharedBytes();
  server.size = {8192, 8192};
  rig.Open();
  // 8192x6144 at a scale of 12.8 goes whole, through memory of its size.
  EXPECT_EQ(server.SharedBytes(), ring + std::size_t{8192} * 6144 * 4);
  for (const auto& [size, bytes] : {std::pair{WindowSize{1000, 750}, std::size_t{1000} * 750 * 4},
                                    std::pair{WindowSize{1280, 960}, std::size_t{0}}}) {
    server.size = size;
    server.SendConfigure(size);
    dispatch.Wait(frame.View(), typed, wake);
    EXPECT_EQ(server.SharedBytes(), ring + bytes);
  }
}

TEST(X11Dispatch, AWaitDoesNotSleepOnEventsAlreadyRead) {
  Rig rig;
  auto& [server, dispatch, typed, wake, frame] = rig;
  rig.Open();
  // The window manager's close, read into libxcb's queue by the flush before the sleep.
  xcb_client_message_event_t close{};
  close.response_type = XCB_CLIENT_MESSAGE;
  close.format = 32;
  close.type = 1;
  close.data.data32[0] = 2;
  server.readOnFlush.push_back(MakeX11Event(close, server.Last()));
  dispatch.Wait(frame.View(), typed, wake);
  EXPECT_EQ(typed.breaks, 1);
  EXPECT_FALSE(server.sleptOnQueued);
}

TEST(X11Dispatch, WithoutSharedMemoryTheRequestsCarryThePixelsInBands) {
  struct Case {
    WindowSize window;
    int rows;    // of the frame, not black
    int height;  // of the picture's output rows sent
  };
  // At 2x the changed rows alone; at 2.25x (1920x1080) the frame whole, 1,080 rows.
  for (const Case c : {Case{{1280, 960}, 75, 150}, Case{{1920, 1080}, 75, 1080}}) {
    SCOPED_TRACE(std::to_string(c.window.width));
    Rig rig;
    auto& [server, dispatch, typed, wake, frame] = rig;
    server.shares = false;
    server.size = c.window;
    frame = Frame(c.rows);
    rig.Open();
    ASSERT_GT(server.puts.size(), 1u);
    int height = 0;
    for (const FakeX11Link::Put& put : server.puts) {
      EXPECT_FALSE(put.completion);
      EXPECT_LE(static_cast<std::size_t>(put.width) * put.height * 4, server.LargestPut());
      height += put.height;
    }
    EXPECT_EQ(height, c.height);
    for (int slot = 0; slot < RingSlots; ++slot) EXPECT_FALSE(dispatch.Presenter().SlotBusy(slot));
  }
}

}  // namespace
