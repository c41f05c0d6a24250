// What a hostile or broken compositor may send the Wayland display's keyboard and window size:
// keymaps whose size lies about their file, lists of held keys and states of any length, key
// codes, modifiers, repeat rates, output modes and scales of any value. Each is read within
// its bytes, the window stays within its limits, and every press names a key and a printable
// character or none.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <span>

#include "fuzz/fuzz_support.h"
#include "fuzz/wayland_event_records.h"
#include "platform/host/wayland/wayland_keyboard.h"
#include "platform/host/wayland/wayland_window_size.h"

namespace {

class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
  bool Empty() const { return at_ >= data_.size(); }
  template <typename T>
  T Take() {
    T value{};
    const std::size_t n = std::min(sizeof value, data_.size() - at_);
    std::memcpy(&value, data_.data() + at_, n);
    at_ += n;
    return value;
  }
  // Up to `count` bytes, as many as are left.
  std::span<const std::uint8_t> Bytes(std::size_t count) {
    const std::size_t n = std::min(count, data_.size() - at_);
    const std::span<const std::uint8_t> bytes = data_.subspan(at_, n);
    at_ += n;
    return bytes;
  }

 private:
  std::span<const std::uint8_t> data_;
  std::size_t at_ = 0;
};

class CheckingSink : public InputSink {
 public:
  void KeyPressed(const KeyPress& press) override { Check(press); }
  void KeyReleased(const KeyPress& release) override { Check(release); }
  void FocusLost() override {}
  void BreakTyped() override {}

 private:
  static void Check(const KeyPress& key) {
    FUZZ_CHECK(key.character == 0 || (key.character >= 32 && key.character < 127));
    FUZZ_CHECK(key.letter == 0 || (key.letter >= 'a' && key.letter <= 'z'));
  }
};

int KeymapFile(std::span<const std::uint8_t> bytes) {
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  if (fd >= 0 && !bytes.empty() &&
      write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    close(fd);
    return -1;
  }
  return fd;
}

// Copies of a list, no larger than it, so that a read past its end is caught.
std::vector<std::uint8_t> Exactly(std::span<const std::uint8_t> bytes) {
  return {bytes.begin(), bytes.end()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static WaylandKeyboard* keyboard = new WaylandKeyboard;  // its XKB context made once
  WaylandKeyboard& keys = *keyboard;
  WaylandWindowSize window;
  CheckingSink sink;
  Reader in({data, size});
  keys.Left(sink);
  while (!in.Empty()) {
    const auto record = static_cast<WaylandRecord>(in.Take<std::uint8_t>() %
                                                   static_cast<std::uint8_t>(WaylandRecord::Count));
    switch (record) {
      case WaylandRecord::Keymap: {
        const auto format = in.Take<std::uint32_t>();
        const auto claimed = in.Take<std::uint32_t>();
        const int fd = KeymapFile(in.Bytes(in.Take<std::uint16_t>()));
        if (fd >= 0) keys.TakeKeymap(format, fd, claimed);
        break;
      }
      case WaylandRecord::Enter: {
        const std::vector<std::uint8_t> held = Exactly(in.Bytes(in.Take<std::uint8_t>()));
        keys.Entered(held);
        break;
      }
      case WaylandRecord::Key: {
        const auto key = in.Take<std::uint32_t>();
        keys.Key(key, in.Take<std::uint8_t>() & 1, sink);
        break;
      }
      case WaylandRecord::Modifiers: {
        const auto depressed = in.Take<std::uint32_t>();
        const auto latched = in.Take<std::uint32_t>();
        const auto locked = in.Take<std::uint32_t>();
        keys.Modifiers(depressed, latched, locked, in.Take<std::uint32_t>());
        break;
      }
      case WaylandRecord::RepeatInfo: {
        const auto rate = in.Take<std::int32_t>();
        keys.RepeatInfo(rate, in.Take<std::int32_t>());
        break;
      }
      case WaylandRecord::Leave:
        keys.Left(sink);
        break;
      case WaylandRecord::RepeatDue:
        keys.Repeat(sink);
        break;
      case WaylandRecord::OutputMode: {
        const auto width = in.Take<std::int32_t>();
        window.OutputMode(width, in.Take<std::int32_t>());
        break;
      }
      case WaylandRecord::OutputScale:
        window.OutputScale(in.Take<std::int32_t>());
        break;
      case WaylandRecord::ToplevelConfigure: {
        const auto width = in.Take<std::int32_t>();
        const auto height = in.Take<std::int32_t>();
        const std::vector<std::uint8_t> states = Exactly(in.Bytes(in.Take<std::uint8_t>()));
        window.Suggested(width, height, states);
        break;
      }
      case WaylandRecord::SurfaceConfigure:
      case WaylandRecord::Count:
        window.Settle();
        break;
    }
    if (const std::optional<KeyRepeat> repeat = keys.Repeating()) {
      FUZZ_CHECK(repeat->delayMs >= 1 && repeat->delayMs <= 10000);
      FUZZ_CHECK(repeat->intervalMs >= 1 && repeat->intervalMs <= 1000);
    }
    if (window.Settled()) {
      const SurfaceSize at = window.Size();
      const SurfaceSize buffer = window.BufferSize();
      FUZZ_CHECK(at.width >= 640 && at.width <= 8192 && at.height >= 480 && at.height <= 8192);
      FUZZ_CHECK(buffer.width <= 8192 && buffer.height <= 8192);
      FUZZ_CHECK(buffer.width == at.width * window.Scale());
    }
  }
  return 0;
}
