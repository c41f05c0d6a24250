// One wl_shm buffer: XRGB pixels on a memfd that the compositor maps, whether the compositor
// still reads them, and which frame they show, so that a present redraws only the rows that
// buffer lacks.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/host/shown_screen.h"
#include "platform/host/wayland/wayland_window_size.h"

struct wl_buffer;
struct wl_shm;

class ShmBuffer {
 public:
  // A black buffer of `size` device pixels; null when no memory could be had for it.
  static std::unique_ptr<ShmBuffer> Make(wl_shm* shm, SurfaceSize size);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  std::uint8_t* Pixels() const { return pixels_; }
  std::size_t Pitch() const { return static_cast<std::size_t>(size_.width) * 4; }
  SurfaceSize Size() const { return size_; }
  wl_buffer* Buffer() const { return buffer_; }
  // Committed: the compositor reads it until it lets it go.
  void Attached() { busy_ = true; }
  bool Busy() const { return busy_; }
  // What the pixels show of the frame.
  ShownScreen& Holds() { return holds_; }

 private:
  ShmBuffer() = default;
  static void Released(void* data, wl_buffer* buffer);

  SurfaceSize size_;
  std::uint8_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  wl_buffer* buffer_ = nullptr;
  bool busy_ = false;
  ShownScreen holds_;
};
