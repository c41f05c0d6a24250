// The reference for the viewer's X11 display: what a plain XCB program does to show a 640x480
// frame of 32-bit pixels scaled into a window, and to page on. No toolkit and no C++ runtime.
// The frame goes to the server in bands, each sent as soon as it is scaled so that the server
// copies one while the next is scaled: through a ring of shared memory when the server has
// MIT-SHM and the connection can pass it a descriptor, else in PutImage requests.
//
//   bare_xcb SCALE FRAME.raw [FRAME.raw...]
//   bare_xcb --version
//
// Each FRAME.raw is 640x480 pixels of 4 bytes, 0x00RRGGBB in the machine's order, rows top to
// bottom. The window is the frame's size times SCALE, the frame at its top left; Return shows
// the next frame (after the last, the first again), Escape ends the program. Each frame is read
// from its file when it is to be shown, as a viewer reads its picture. --version prints a line
// and ends, to weigh a program's start alone.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

enum { FrameWidth = 640, FrameHeight = 480, KeysymReturn = 0xff0d, KeysymEscape = 0xff1b };
// A band at most; with shared memory, a ring of four.
enum { BandBytes = 256 * 1024, Slots = 4, Queued = 64 };

static uint32_t frame[FrameWidth * FrameHeight];

static struct {
  xcb_connection_t* c;
  xcb_window_t window;
  xcb_gcontext_t gc;
  int scale;
  int width;
  int height;
  int bandRows;
  uint32_t* band;  // without shared memory: the band being sent
  uint32_t* ring;  // with shared memory: Slots bands, each taken until the server is done
  xcb_shm_seg_t segment;
  uint8_t completion;  // the event type of MIT-SHM's completion
  int busy[Slots];
  int next;
  xcb_generic_event_t* queued[Queued];  // events that came while waiting for a slot
  int queuedCount;
} s;

static int ReadFrame(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t got = 0;
  while (got < sizeof frame) {
    const ssize_t n = read(fd, (char*)frame + got, sizeof frame - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  return got == sizeof frame;
}

// Frame rows [first, last) scaled into `out`, rows of the window's width.
static void Scale(int first, int last, uint32_t* out) {
  const size_t pitch = (size_t)s.width;
  for (int y = first; y < last; ++y) {
    const uint32_t* in = frame + (size_t)y * FrameWidth;
    uint32_t* row = out + (size_t)(y - first) * (size_t)s.scale * pitch;
    if (s.scale == 1) {
      memcpy(row, in, FrameWidth * 4);
      continue;
    }
    for (int x = 0; x < FrameWidth; ++x) {
      for (int i = 0; i < s.scale; ++i) row[x * s.scale + i] = in[x];
    }
    for (int i = 1; i < s.scale; ++i) memcpy(row + (size_t)i * pitch, row, pitch * 4);
  }
}

static int IsLocal(int fd) {
  struct sockaddr_storage address;
  socklen_t length = sizeof address;
  return getsockname(fd, (struct sockaddr*)&address, &length) == 0 && address.ss_family == AF_UNIX;
}

static size_t SlotBytes(void) {
  return (size_t)s.width * 4 * (size_t)(s.bandRows * s.scale);
}

// Whether `event` is a completion, which frees its slot.
static int Completed(const xcb_generic_event_t* event) {
  if (!s.ring || (event->response_type & 0x7f) != s.completion) return 0;
  const xcb_shm_completion_event_t* done = (const xcb_shm_completion_event_t*)event;
  s.busy[done->offset / SlotBytes()] = 0;
  return 1;
}

// A ring of shared memory, attached to the server; none when it cannot be had.
static void ShareRing(void) {
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(s.c, &xcb_shm_id);
  if (!shm || !shm->present || !IsLocal(xcb_get_file_descriptor(s.c))) return;
  const size_t bytes = SlotBytes() * Slots;
  const int fd = memfd_create("bare_xcb", MFD_CLOEXEC);
  if (fd < 0) return;
  void* mapped = MAP_FAILED;
  if (ftruncate(fd, (off_t)bytes) == 0) {
    mapped = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  }
  if (mapped == MAP_FAILED) {
    close(fd);
    return;
  }
  s.segment = xcb_generate_id(s.c);
  // The descriptor is the server's once sent.
  xcb_generic_error_t* error =
      xcb_request_check(s.c, xcb_shm_attach_fd_checked(s.c, s.segment, fd, 0));
  if (error) {
    free(error);
    munmap(mapped, bytes);
    return;
  }
  s.ring = mapped;
  s.completion = (uint8_t)(shm->first_event + XCB_SHM_COMPLETION);
}

// The frame into the window, band by band, each sent as soon as it is scaled.
static int Present(void) {
  for (int y = 0; y < FrameHeight; y += s.bandRows) {
    const int last = y + s.bandRows < FrameHeight ? y + s.bandRows : FrameHeight;
    const uint16_t rows = (uint16_t)((last - y) * s.scale);
    const int16_t top = (int16_t)(y * s.scale);
    if (!s.ring) {
      Scale(y, last, s.band);
      xcb_put_image(s.c, XCB_IMAGE_FORMAT_Z_PIXMAP, s.window, s.gc, (uint16_t)s.width, rows, 0, top,
                    0, 24, (uint32_t)s.width * 4 * rows, (const uint8_t*)s.band);
      xcb_flush(s.c);
      continue;
    }
    const int slot = s.next;
    s.next = (s.next + 1) % Slots;
    while (s.busy[slot]) {
      xcb_generic_event_t* event = xcb_wait_for_event(s.c);
      if (!event) return 0;
      if (Completed(event) || s.queuedCount == Queued) {
        free(event);
      } else {
        s.queued[s.queuedCount++] = event;
      }
    }
    const size_t offset = SlotBytes() * (size_t)slot;
    Scale(y, last, s.ring + offset / 4);
    xcb_shm_put_image(s.c, s.window, s.gc, (uint16_t)s.width, rows, 0, 0, (uint16_t)s.width, rows,
                      0, top, 24, XCB_IMAGE_FORMAT_Z_PIXMAP, 1, s.segment, (uint32_t)offset);
    s.busy[slot] = 1;
    xcb_flush(s.c);
  }
  return 1;
}

static xcb_generic_event_t* NextEvent(void) {
  if (s.queuedCount == 0) return xcb_wait_for_event(s.c);
  xcb_generic_event_t* event = s.queued[0];
  memmove(s.queued, s.queued + 1, (size_t)--s.queuedCount * sizeof s.queued[0]);
  return event;
}

int main(int argc, char** argv) {
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    puts("bare_xcb 1");
    return 0;
  }
  s.scale = argc > 2 ? atoi(argv[1]) : 0;
  if (s.scale < 1 || s.scale > 8) {
    fprintf(stderr, "usage: bare_xcb SCALE FRAME.raw [FRAME.raw...]\n");
    return 2;
  }
  char** frames = argv + 2;
  const int frameCount = argc - 2;
  s.width = FrameWidth * s.scale;
  s.height = FrameHeight * s.scale;

  s.c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(s.c)) {
    fprintf(stderr, "bare_xcb: no X display\n");
    return 1;
  }
  const xcb_setup_t* setup = xcb_get_setup(s.c);
  xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
  if (screen->root_depth != 24) {
    fprintf(stderr, "bare_xcb: the screen is not 24 bits deep\n");
    return 1;
  }
  xcb_prefetch_extension_data(s.c, &xcb_shm_id);
  xcb_prefetch_maximum_request_length(s.c);
  const xcb_get_keyboard_mapping_cookie_t keysCookie = xcb_get_keyboard_mapping(
      s.c, setup->min_keycode, (uint8_t)(setup->max_keycode - setup->min_keycode + 1));

  s.window = xcb_generate_id(s.c);
  const uint32_t values[] = {screen->black_pixel,
                             XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_KEY_PRESS};
  xcb_create_window(s.c, XCB_COPY_FROM_PARENT, s.window, screen->root, 0, 0, (uint16_t)s.width,
                    (uint16_t)s.height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  xcb_change_property(s.c, XCB_PROP_MODE_REPLACE, s.window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 8,
                      "bare_xcb");
  s.gc = xcb_generate_id(s.c);
  xcb_create_gc(s.c, s.gc, s.window, 0, NULL);
  xcb_map_window(s.c, s.window);
  xcb_flush(s.c);

  // While the server maps the window: the frame, and the memory it is sent from.
  if (!ReadFrame(frames[0])) {
    fprintf(stderr, "bare_xcb: cannot read %s\n", frames[0]);
    return 1;
  }
  // Whole frame rows to a band, no more than a request may hold.
  const size_t largest = (size_t)xcb_get_maximum_request_length(s.c) * 4 - 64;
  const size_t limit = largest < BandBytes ? largest : BandBytes;
  s.bandRows = (int)(limit / ((size_t)s.width * 4 * (size_t)s.scale));
  if (s.bandRows < 1) s.bandRows = 1;
  ShareRing();
  if (!s.ring) s.band = malloc(SlotBytes());

  uint8_t returnKey = 0;
  uint8_t escapeKey = 0;
  xcb_get_keyboard_mapping_reply_t* keys = xcb_get_keyboard_mapping_reply(s.c, keysCookie, NULL);
  if (keys) {
    const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys);
    const int length = xcb_get_keyboard_mapping_keysyms_length(keys);
    for (int i = 0; i < length; ++i) {
      const uint8_t code = (uint8_t)(setup->min_keycode + i / keys->keysyms_per_keycode);
      if (syms[i] == KeysymReturn && !returnKey) returnKey = code;
      if (syms[i] == KeysymEscape && !escapeKey) escapeKey = code;
    }
    free(keys);
  }

  int shown = 0;
  for (xcb_generic_event_t* event; (event = NextEvent()) != NULL;) {
    const uint8_t type = event->response_type & 0x7f;
    int wanted = 0;
    if (type == XCB_EXPOSE) {
      wanted = ((xcb_expose_event_t*)event)->count == 0;
    } else if (type == XCB_KEY_PRESS) {
      const uint8_t code = ((xcb_key_press_event_t*)event)->detail;
      if (code == escapeKey) {
        free(event);
        break;
      }
      if (code == returnKey) {
        shown = (shown + 1) % frameCount;
        if (!ReadFrame(frames[shown])) {
          fprintf(stderr, "bare_xcb: cannot read %s\n", frames[shown]);
          return 1;
        }
        wanted = 1;
      }
    } else {
      Completed(event);
    }
    free(event);
    if (wanted && !Present()) break;
  }
  free(s.band);
  xcb_disconnect(s.c);
  return 0;
}
