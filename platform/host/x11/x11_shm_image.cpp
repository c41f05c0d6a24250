/*
 * Backs a frame buffer with an anonymous memory file, mapped here and attached by the X server
 * through its descriptor. Create drops any earlier segment first and sets the fields only after
 * the server has accepted. A non-null pixels_ therefore means both a mapping and an attached
 * segment, which Destroy undoes together.
 */
#include "platform/host/x11/x11_shm_image.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

ShmImage::~ShmImage() {
  Destroy();
}

bool ShmImage::Create(xcb_connection_t* connection, std::size_t bytes) {
  Destroy();
  const int fd = memfd_create("tarvenox-frame", MFD_CLOEXEC);
  if (fd < 0) return false;
  void* mapped = MAP_FAILED;
  if (ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd, 0);
  }
  if (mapped == MAP_FAILED) {
    close(fd);
    return false;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection);
  // The connection takes the descriptor and closes it once sent; the server only reads.
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, fd, 1));
  if (error || xcb_connection_has_error(connection)) {
    std::free(error);
    munmap(mapped, bytes);
    // The descriptor is not closed here, since xcb took it over with the attach request.
    return false;
  }
  connection_ = connection;
  pixels_ = static_cast<std::uint8_t*>(mapped);
  bytes_ = bytes;
  segment_ = segment;
  return true;
}

void ShmImage::Destroy() {
  if (!pixels_) return;
  xcb_shm_detach(connection_, segment_);
  munmap(pixels_, bytes_);
  pixels_ = nullptr;
  bytes_ = 0;
  segment_ = 0;
}
