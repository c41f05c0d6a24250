// A fake X server behind the X11 display's link: it records the requests, answers the round
// trips from its own state, and hands over the events a test gives it the way libxcb does (read
// from the socket, or already in libxcb's queue).
#pragma once

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <vector>

#include <xcb/shm.h>

#include "platform/host/x11/x11_link.h"

// Stands in for an X server inside one process, so tests can steer the order of events and
// completions. Each request that takes a sequence number advances one shared counter, and events
// are stamped from it. A shared put that asks for a completion waits in a list until the fake
// server reads it, which turns it into a completion event on the socket. Events reach the caller
// from libxcb's queue first and then from the socket; a flush moves events prepared by the test
// into that queue.
template <typename T>
X11Event MakeX11Event(const T& body, std::uint32_t fullSequence) {
  // The larger of the two sizes leaves room for full_sequence even when T is a shorter wire event,
  // and calloc zeroes whatever the body does not cover.
  auto* raw = static_cast<xcb_generic_event_t*>(
      std::calloc(1, std::max(sizeof(T), sizeof(xcb_generic_event_t))));
  std::memcpy(raw, &body, sizeof(T));
  // The wire field keeps only the low 16 bits: request 0x12345 gives 0x2345 here and stays whole
  // in full_sequence. Both are set after the copy, which would overwrite them.
  raw->sequence = static_cast<std::uint16_t>(fullSequence);
  raw->full_sequence = fullSequence;
  return X11Event(raw);
}

// Nothing happens in the background: a put stays unread until Complete() runs, either from the
// test or from WaitForEvent().
class FakeX11Link : public X11Link {
 public:
  static constexpr xcb_window_t WindowId = 0x400001;
  static constexpr std::uint32_t RingSegment = 0x400010;
  // The X protocol gives extensions event codes 64 to 127 and error codes 128 to 255; these two
  // lie within those ranges.
  static constexpr std::uint8_t Completion = 80;
  static constexpr std::uint8_t FirstShmError = 130;

  struct Put {
    std::uint32_t sequence;
    std::uint32_t segment;
    std::size_t offset;
    bool completion;
    int width = 0;
    int height = 0;
  };

  // The server's side.
  std::uint32_t sequence = 1;  // of the next request
  WindowSize size{1280, 960};
  bool managed = false;
  bool shares = true;
  std::vector<Put> puts;
  std::deque<Put> unread;  // puts with a completion that the server has not sent yet
  std::deque<X11Event> socket;
  std::deque<X11Event> queue;
  std::vector<X11Event> readOnFlush;  // events libxcb reads while a flush writes
  // Stays set once a sleep has begun with events queued and the socket empty.
  bool sleptOnQueued = false;
  int sleeps = 0;

  // The last request the server has read, as events carry it.
  std::uint32_t Last() const { return sequence - 1; }
  template <typename T>
  void Send(const T& body) {
    socket.push_back(MakeX11Event(body, Last()));
  }
  void SendConfigure(WindowSize to) {
    xcb_configure_notify_event_t configure{};
    configure.response_type = XCB_CONFIGURE_NOTIFY;
    configure.window = WindowId;
    configure.width = static_cast<std::uint16_t>(to.width);
    configure.height = static_cast<std::uint16_t>(to.height);
    Send(configure);
  }
  // The caller names the failed request, since an error may arrive after later requests were made.
  void SendError(std::uint8_t code, std::uint32_t request, std::uint32_t resource) {
    xcb_generic_error_t error{};
    error.response_type = 0;
    error.error_code = code;
    error.resource_id = resource;
    socket.push_back(MakeX11Event(error, request));
  }
  // The server has read the oldest put with a completion.
  void Complete() {
    // Needs an unread put: front() on an empty deque is undefined, so WaitForEvent() checks first.
    const Put put = unread.front();
    unread.pop_front();
    xcb_shm_completion_event_t done{};
    done.response_type = Completion;
    done.shmseg = put.segment;
    done.offset = static_cast<std::uint32_t>(put.offset);
    // The event carries the last request's number, not the put's; segment and offset tell which
    // put is done.
    Send(done);
  }
  std::size_t SharedBytes() const {
    std::size_t bytes = ring_.size();
    for (const auto& [segment, memory] : shared_) bytes += memory.size();
    return bytes;
  }

  SharedPixels Ring() const override {
    return {const_cast<std::uint8_t*>(ring_.data()), ring_.size(), RingSegment};
  }
  std::optional<SharedPixels> Share(std::size_t bytes) override {
    ++sequence;
    // Map nodes do not move, so the returned pointer holds while other segments come and go, until
    // this one is unshared.
    std::vector<std::uint8_t>& memory = shared_[nextSegment_];
    memory.resize(bytes);
    return SharedPixels{memory.data(), bytes, nextSegment_++};
  }
  void Unshare(const SharedPixels& memory) override {
    ++sequence;
    shared_.erase(memory.segment);
  }
  std::uint32_t PutShared(const SharedPixels& from, std::size_t offset, int width, int height, int,
                          int, bool completion) override {
    // The put records the number it returns: with the counter at 5, both are 5 and the next
    // request is 6.
    const Put put{sequence, from.segment, offset, completion, width, height};
    puts.push_back(put);
    if (completion) unread.push_back(put);
    return sequence++;
  }
  bool Shares() const override { return shares; }
  std::uint32_t PutPixels(const std::uint8_t*, int width, int height, int, int) override {
    // Segment 0 marks pixels sent without shared memory; they never get a completion.
    puts.push_back({sequence, 0, 0, false, width, height});
    return sequence++;
  }
  std::size_t LargestPut() const override { return 262116; }
  void SetFillColour(std::uint32_t) override { ++sequence; }
  std::uint32_t Fill(std::span<const xcb_rectangle_t>) override { return sequence++; }
  std::uint8_t CompletionType() const override { return Completion; }
  std::uint8_t ShmFirstError() const override { return FirstShmError; }

  PixelRect MapWindow() override {
    ++sequence;
    return {0, 0, size.width, size.height};
  }
  void DestroyWindow() override { ++sequence; }
  xcb_window_t Window() const override { return WindowId; }
  void NameWindow(std::string_view) override { ++sequence; }
  WindowSize Screen() const override { return {1920, 1200}; }
  void MoveResize(const PixelRect& to) override { Resize({to.width, to.height}); }
  void Resize(WindowSize to) override {
    ++sequence;
    size = to;
    // Sent after the counter moved, so the event carries this resize's own number.
    SendConfigure(to);
  }
  void Grab() override { ++sequence; }
  void Ungrab() override { ++sequence; }
  std::optional<WindowSize> AskSize() override {
    ++sequence;
    return size;
  }
  bool AskManaged() override {
    ++sequence;
    return managed;
  }
  bool AskManagerFullScreen() override { return false; }
  void ToggleManagerFullScreen() override {}
  bool IsClose(const xcb_client_message_event_t& message) const override {
    return message.type == 1 && message.data.data32[0] == 2;
  }
  const X11Keyboard& Keyboard() const override { return keyboard_; }
  void ReadKeyboard() override {}

  X11Event WaitForEvent() override {
    if (X11Event event = PollForEvent()) return event;
    // What the server does next: it reads a copy.
    if (unread.empty()) return nullptr;
    // Puts complete oldest first, and only once no event is left to hand over.
    Complete();
    return PollForEvent();
  }
  X11Event PollForEvent() override {
    if (X11Event event = PollForQueuedEvent()) return event;
    if (socket.empty()) return nullptr;
    X11Event event = std::move(socket.front());
    socket.pop_front();
    return event;
  }
  X11Event PollForQueuedEvent() override {
    if (queue.empty()) return nullptr;
    X11Event event = std::move(queue.front());
    queue.pop_front();
    return event;
  }
  void Flush() override {
    for (X11Event& event : readOnFlush) queue.push_back(std::move(event));
    readOnFlush.clear();
  }
  bool Broken() const override { return false; }
  bool Sleep(int) override {
    // Returns at once, so a test can count the sleeps without waiting.
    ++sleeps;
    // Nothing more comes through the socket: a real poll() would never wake.
    if (socket.empty() && !queue.empty()) sleptOnQueued = true;
    return false;
  }

 private:
  std::vector<std::uint8_t> ring_ = std::vector<std::uint8_t>(RingSlotBytes * RingSlots);
  std::map<std::uint32_t, std::vector<std::uint8_t>> shared_;
  // Counts up from above RingSegment, so a new segment is not mistaken for the ring.
  std::uint32_t nextSegment_ = 0x400100;
  X11Keyboard keyboard_;
};
