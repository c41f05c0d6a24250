// The X11 display on a server that answers anything: the setup, the root's properties, the
// keyboard's tables, a window's geometry and attributes, and events of any type and number,
// all as hostile as a server or another client on the desktop can make them. Each reply is
// read through the display's own readers, and the display then runs on what they gave, through
// its link to the server.
//
// The input: the screen's number, then records of a kind byte, a 16-bit length and that many
// bytes (cut where the input ends).
#include <array>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/x11/x11_dispatch.h"
#include "platform/host/x11/x11_replies.h"
#include "platform/host/x11/x11_reply.h"
#include "platform/host/x11/x11_setup.h"
#include "tests/fake_x11_link.h"

namespace {

enum Kind : std::uint8_t {
  Setup,
  WorkArea,
  CurrentDesktop,
  KeyboardMapping,
  ModifierMapping,
  Supported,
  Geometry,
  Attributes,
  Event,
  // The server's largest request in 4-byte units (32 bits), then whether it shares memory.
  Requests,
  Kinds
};

// Each reply in a buffer of exactly its size, so that a read past it is caught.
struct Replies {
  std::array<std::vector<std::uint8_t>, Kinds> last;
  std::vector<std::vector<std::uint8_t>> events;
};

Replies Split(std::span<const std::uint8_t> data) {
  Replies replies;
  while (data.size() >= 3) {
    const auto kind = static_cast<Kind>(data[0] % Kinds);
    const std::size_t length = std::min<std::size_t>(data[1] | data[2] << 8, data.size() - 3);
    std::vector<std::uint8_t> bytes(data.begin() + 3, data.begin() + 3 + length);
    data = data.subspan(3 + length);
    if (kind == Event) {
      replies.events.push_back(std::move(bytes));
    } else {
      replies.last[kind] = std::move(bytes);
    }
  }
  return replies;
}

// The fake server answering with the replies.
class HostileLink : public FakeX11Link {
 public:
  HostileLink(const Replies& replies, WindowSize screen, std::size_t largestPut, bool sharing)
      : replies_(replies), screen_(screen), largestPut_(largestPut) {
    shares = sharing;
    // At 1x, so that a present is quick until an event makes the window larger.
    size = {640, 480};
    ReadKeyboard();
  }
  WindowSize Screen() const override { return screen_; }
  std::size_t LargestPut() const override { return largestPut_; }
  // Every pixel a request carries is read, as the server would, and no request carries more
  // than the server takes.
  std::uint32_t PutPixels(const std::uint8_t* pixels, int width, int height, int x,
                          int y) override {
    FUZZ_CHECK(width >= 0 && height >= 0);
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    FUZZ_CHECK(bytes <= largestPut_);
    Read(pixels, bytes);
    return FakeX11Link::PutPixels(pixels, width, height, x, y);
  }
  std::uint32_t PutShared(const SharedPixels& from, std::size_t offset, int width, int height,
                          int x, int y, bool completion) override {
    FUZZ_CHECK(width >= 0 && height >= 0);
    const std::size_t bytes =
        static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    FUZZ_CHECK(offset <= from.bytes && bytes <= from.bytes - offset);
    Read(from.pixels + offset, bytes);
    return FakeX11Link::PutShared(from, offset, width, height, x, y, completion);
  }
  std::optional<WindowSize> AskSize() override {
    ++sequence;
    return GeometrySize(replies_.last[Geometry]);
  }
  bool AskManaged() override {
    ++sequence;
    return RedirectsSubstructure(replies_.last[Attributes]);
  }
  bool AskManagerFullScreen() override {
    ++sequence;
    return X11Values(replies_.last[Supported]).Contains(7);
  }
  const X11Keyboard& Keyboard() const override { return keyboard_; }
  void ReadKeyboard() override {
    ApplyKeyboardReplies(keyboard_, 8, replies_.last[KeyboardMapping],
                         replies_.last[ModifierMapping]);
  }

 private:
  void Read(const std::uint8_t* pixels, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; i += 61) sum_ += pixels[i];
    if (bytes) sum_ += pixels[bytes - 1];
  }

  const Replies& replies_;
  WindowSize screen_;
  std::size_t largestPut_;
  unsigned sum_ = 0;
  X11Keyboard keyboard_;
};

X11Event EventOf(std::span<const std::uint8_t> bytes) {
  // As libxcb hands an event over: 32 bytes and the widened sequence number after them.
  auto* raw = static_cast<xcb_generic_event_t*>(std::calloc(1, sizeof(xcb_generic_event_t)));
  if (!bytes.empty()) std::memcpy(raw, bytes.data(), std::min<std::size_t>(bytes.size(), 32));
  if (bytes.size() >= 36) std::memcpy(&raw->full_sequence, bytes.data() + 32, 4);
  return X11Event(raw);
}

struct Ignored : InputSink {
  void KeyPressed(const KeyPress&) override {}
  void KeyReleased(const KeyPress&) override {}
  void FocusLost() override {}
  void BreakTyped() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Replies replies = Split({data + 1, size - 1});

  WindowSize screen{1920, 1200};
  const std::vector<std::uint8_t>& setupBytes = replies.last[Setup];
  std::vector<std::uint32_t> words((setupBytes.size() + 3) / 4);
  if (!setupBytes.empty()) std::memcpy(words.data(), setupBytes.data(), setupBytes.size());
  if (const xcb_screen_t* usable = UsableScreen(
          {reinterpret_cast<const std::uint8_t*>(words.data()), setupBytes.size()}, data[0])) {
    FUZZ_CHECK(usable->root_depth != 0);
    screen = {usable->width_in_pixels, usable->height_in_pixels};
  }

  const PixelRect area = WorkAreaOf(replies.last[WorkArea], replies.last[CurrentDesktop], screen);
  FUZZ_CHECK(area.x >= 0 && area.y >= 0 && area.width >= 0 && area.height >= 0);
  FUZZ_CHECK(area.width <= screen.width - area.x && area.height <= screen.height - area.y);
  const int scale = DefaultWindowScale(area.width, area.height);
  FUZZ_CHECK(ReferenceWidthPx * scale <= LargestPictureSidePx &&
             ReferenceHeightPx * scale <= LargestPictureSidePx);

  // Without the record, a server of the core protocol's largest requests that shares memory.
  std::uint32_t requestUnits = 65535;
  bool sharing = true;
  const std::vector<std::uint8_t>& requests = replies.last[Requests];
  if (requests.size() >= 4) std::memcpy(&requestUnits, requests.data(), 4);
  if (requests.size() >= 5) sharing = requests[4] & 1;
  const std::optional<std::size_t> largestPut = LargestPutOf(requestUnits);
  // The display refuses the server.
  if (!largestPut) return 0;

  HostileLink link(replies, screen, *largestPut, sharing);
  for (int keycode = 0; keycode < 256; ++keycode) {
    for (const int state : {0, 1, 2, 0x80, 0x2000, 0xffff}) {
      link.Keyboard().PressOf(static_cast<std::uint8_t>(keycode),
                              static_cast<std::uint16_t>(state));
    }
  }

  X11Dispatch dispatch(link);
  Ignored input;
  std::vector<std::uint8_t> indices(std::size_t{640} * 480, 1);
  std::array<std::uint32_t, 16> colours{};
  const FrameView frame{indices, 640, 480, colours};
  dispatch.Open(640, 480);
  dispatch.Present(frame);
  for (const std::vector<std::uint8_t>& event : replies.events) {
    link.socket.push_back(EventOf(event));
  }
  // Each event is handled once; what the display's own requests bring is bounded by them.
  for (int round = 0; round < 16 && !dispatch.Lost() && !link.socket.empty(); ++round) {
    dispatch.HandlePending(input);
    if (!dispatch.Lost()) dispatch.Present(frame);
  }
  // However large the server made the window, the picture stays within the limit.
  FUZZ_CHECK(dispatch.Window().PictureArea().width <= LargestPictureSidePx);
  dispatch.Close();
  return 0;
}
