/*
 * Makes a pixel buffer that this process and the compositor share through an anonymous memory
 * file. The program draws through its own mapping, while the compositor reads the same pages
 * through the wl_buffer. The release event clears the busy mark.
 */
#include "platform/host/wayland/wayland_buffer.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

std::unique_ptr<ShmBuffer> ShmBuffer::Make(wl_shm* shm, SurfaceSize size) {
  if (size.width <= 0 || size.height <= 0 || size.width > LargestPictureSidePx ||
      size.height > LargestPictureSidePx) {
    return nullptr;
  }
  std::unique_ptr<ShmBuffer> made(new ShmBuffer);
  made->size_ = size;
  made->bytes_ = made->Pitch() * static_cast<std::size_t>(size.height);
  const int fd = memfd_create("tarvenox-frame", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return nullptr;
  void* mapped = MAP_FAILED;
  // The new file is empty, so it needs its full size before its pages can be touched.
  if (ftruncate(fd, static_cast<off_t>(made->bytes_)) == 0) {
    mapped = mmap(nullptr, made->bytes_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (mapped == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  // The compositor maps the memory as it is: it must never shrink under it.
  fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
  made->pixels_ = static_cast<std::uint8_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(made->bytes_));
  made->buffer_ =
      wl_shm_pool_create_buffer(pool, 0, size.width, size.height,
                                static_cast<std::int32_t>(made->Pitch()), WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  // The mapping keeps the memory alive without the descriptor, and the buffer outlives its pool
  // likewise.
  close(fd);
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_buffer_listener listener = {.release = &ShmBuffer::Released};
  // The event carries the object's address, which stays the same when the unique_ptr is moved.
  wl_buffer_add_listener(made->buffer_, &listener, made.get());
  // A fresh memfd reads as zeros, which is black in this format.
  made->holds_.Cleared();
  return made;
}

void ShmBuffer::Released(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->busy_ = false;
}

ShmBuffer::~ShmBuffer() {
  if (buffer_) wl_buffer_destroy(buffer_);
  if (pixels_) munmap(pixels_, bytes_);
}
