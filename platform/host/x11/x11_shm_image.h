// Pixels shared with the X server (MIT-SHM): the program writes them, the server copies them to
// the window straight from the same memory, with no transfer through the socket.
#pragma once

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>

class ShmImage {
 public:
  ShmImage() = default;
  ShmImage(const ShmImage&) = delete;
  ShmImage& operator=(const ShmImage&) = delete;
  ~ShmImage();

  // Makes `bytes` of memory, every page present from the start (the first present would
  // otherwise fault them in one by one), and hands them to the server. Waits for the server's
  // answer: false when it cannot share memory with this program (a remote display).
  bool Create(xcb_connection_t* connection, std::size_t bytes);
  // Gives the memory back; the server lets go of it after the requests before.
  void Destroy();

  std::uint8_t* Pixels() const { return pixels_; }
  std::size_t Bytes() const { return bytes_; }
  xcb_shm_seg_t Segment() const { return segment_; }

 private:
  xcb_connection_t* connection_ = nullptr;
  std::uint8_t* pixels_ = nullptr;
  std::size_t bytes_ = 0;
  xcb_shm_seg_t segment_ = 0;
};
