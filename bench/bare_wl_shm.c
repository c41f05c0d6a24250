// The reference for the viewer's Wayland display: what a plain libwayland-client program does
// to show a 640x480 frame of 32-bit pixels scaled into an xdg-shell window, and to page on. No
// toolkit and no C++ runtime: wl_shm buffers on a memfd, a commit after every configure, frame
// callbacks, the keyboard read through libxkbcommon.
//
//   bare_wl_shm SCALE FRAME.raw [FRAME.raw...]
//
// Each FRAME.raw is 640x480 pixels of 4 bytes, 0x00RRGGBB in the machine's order, rows top to
// bottom. The window is the frame's size times SCALE; Return shows the next frame (after the
// last, the first again), Escape ends the program. Each frame is read from its file when it is
// to be shown, as a viewer reads its picture.
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xdg-shell-client-protocol.h>
#include <xkbcommon/xkbcommon.h>

// Shows one frame at a time in a Wayland window, driven after setup by the events that main's loop
// dispatches on a single thread. The first roundtrip must deliver the globals before buffers and
// window can be made; the window's first commit carries no buffer, and the configure that answers
// it leads to the first Draw. A Return press overwrites `frame` with the next file, marks it dirty
// and calls Draw, which commits at once or leaves the mark for FrameDone. The listeners and Draw
// share `s`, where a buffer is busy from its commit until the compositor releases it.
enum { FrameWidth = 640, FrameHeight = 480, Buffers = 2 };

static uint32_t frame[FrameWidth * FrameHeight];

static struct {
  struct wl_compositor* compositor;
  struct wl_shm* shm;
  struct xdg_wm_base* base;
  struct wl_seat* seat;
  struct wl_keyboard* keyboard;
  struct wl_surface* surface;
  struct xkb_context* xkb;
  struct xkb_keymap* keymap;
  struct xkb_state* state;
  struct wl_buffer* buffer[Buffers];
  uint32_t* pixels[Buffers];
  int busy[Buffers];
  int scale, width, height;
  // `waitingFrame` holds from a commit until its frame callback or the next configure; `dirty`
  // means that `frame` has changed since the last commit.
  int configured, waitingFrame, dirty, running;
  int shown, count;
  char** paths;
} s;

// Gives 1 only when all 1,228,800 bytes were read. A shorter file fails with `frame` partly
// overwritten; the extra bytes of a longer one are ignored.
static int ReadFrame(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  size_t got = 0;
  while (got < sizeof frame) {
    // A read may return fewer bytes than asked for, so each pass continues where the last one
    // stopped.
    const ssize_t n = read(fd, (char*)frame + got, sizeof frame - got);
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  return got == sizeof frame;
}

static void Released(void* data, struct wl_buffer* buffer) {
  (void)buffer;
  // The listener's data is the buffer's index itself, cast to a pointer in MakeBuffers, not an
  // address.
  s.busy[(intptr_t)data] = 0;
}
static const struct wl_buffer_listener BufferListener = {.release = Released};

static void MakeBuffers(void) {
  // At scale 2 this is 1280 * 960 * 4 = 4,915,200 bytes. The largest scale, 8, gives 78,643,200,
  // which still fits the int32_t that the pool takes.
  const size_t bytes = (size_t)s.width * s.height * 4;
  for (intptr_t i = 0; i < Buffers; ++i) {
    const int fd = memfd_create("bare", MFD_CLOEXEC);
    // A new memfd is empty; touching its mapping before it has a length would raise SIGBUS.
    if (fd < 0 || ftruncate(fd, (off_t)bytes) != 0) exit(1);
    s.pixels[i] = mmap(NULL, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (s.pixels[i] == MAP_FAILED) exit(1);
    struct wl_shm_pool* pool = wl_shm_create_pool(s.shm, fd, (int32_t)bytes);
    s.buffer[i] = wl_shm_pool_create_buffer(pool, 0, s.width, s.height, s.width * 4,
                                            WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(s.buffer[i], &BufferListener, (void*)i);
    // The buffer keeps the pool's memory alive, and the mapping outlives the descriptor, so
    // neither pool nor descriptor is needed any longer.
    wl_shm_pool_destroy(pool);
    close(fd);
  }
}

static void FrameDone(void* data, struct wl_callback* callback, uint32_t time);
static const struct wl_callback_listener FrameListener = {.done = FrameDone};

// The frame scaled into a free buffer and committed, paced by the frame callback.
static void Draw(void) {
  // xdg-shell forbids attaching a buffer before the first configure is acknowledged.
  if (!s.configured || s.waitingFrame) return;
  int i = 0;
  while (i < Buffers && s.busy[i]) ++i;
  // The compositor may still be reading both buffers. `dirty` stays as it was, so a changed frame
  // is not taken for shown.
  if (i == Buffers) return;
  uint32_t* out = s.pixels[i];
  for (int y = 0; y < FrameHeight; ++y) {
    // At scale 2, frame row 3 starts at pixel 3 * 2 * 1280 = 7680, the start of window row 6.
    uint32_t* row = out + (size_t)y * s.scale * s.width;
    const uint32_t* in = frame + (size_t)y * FrameWidth;
    for (int x = 0; x < FrameWidth; ++x) {
      for (int k = 0; k < s.scale; ++k) row[x * s.scale + k] = in[x];
    }
    // Only the first window row of each frame row is widened pixel by pixel; the other scale - 1
    // are copies of it.
    for (int k = 1; k < s.scale; ++k) memcpy(row + (size_t)k * s.width, row, (size_t)s.width * 4);
  }
  wl_surface_attach(s.surface, s.buffer[i], 0, 0);
  wl_surface_damage_buffer(s.surface, 0, 0, s.width, s.height);
  // The callback request belongs to the next commit, so it has to come before it.
  struct wl_callback* callback = wl_surface_frame(s.surface);
  wl_callback_add_listener(callback, &FrameListener, NULL);
  wl_surface_commit(s.surface);
  s.busy[i] = 1;
  s.waitingFrame = 1;
  s.dirty = 0;
}

static void FrameDone(void* data, struct wl_callback* callback, uint32_t time) {
  (void)data;
  (void)time;
  wl_callback_destroy(callback);
  s.waitingFrame = 0;
  // With nothing new to show, no commit follows and the callbacks stop until the next Draw.
  if (s.dirty) Draw();
}

static void Ping(void* data, struct xdg_wm_base* base, uint32_t serial) {
  (void)data;
  xdg_wm_base_pong(base, serial);
}
static const struct xdg_wm_base_listener BaseListener = {.ping = Ping};

static void SurfaceConfigure(void* data, struct xdg_surface* surface, uint32_t serial) {
  (void)data;
  // The acknowledgement must precede the commit that Draw makes in answer to this configure.
  xdg_surface_ack_configure(surface, serial);
  s.configured = 1;
  // A compositor waits for a commit after its configure.
  s.waitingFrame = 0;
  Draw();
}
static const struct xdg_surface_listener SurfaceListener = {.configure = SurfaceConfigure};

// The suggested size is ignored: the window keeps the size of its buffers.
static void ToplevelConfigure(void* data, struct xdg_toplevel* toplevel, int32_t width,
                              int32_t height, struct wl_array* states) {
  (void)data, (void)toplevel, (void)width, (void)height, (void)states;
}
static void ToplevelClose(void* data, struct xdg_toplevel* toplevel) {
  (void)data, (void)toplevel;
  s.running = 0;
}
static const struct xdg_toplevel_listener ToplevelListener = {.configure = ToplevelConfigure,
                                                              .close = ToplevelClose};

static void Keymap(void* data, struct wl_keyboard* keyboard, uint32_t format, int32_t fd,
                   uint32_t size) {
  (void)data, (void)keyboard;
  // An unknown format, an empty keymap or one over 1 MiB takes the same way out as a failed
  // mapping, after the descriptor is closed.
  char* text = format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= (1u << 20)
                   ? mmap(NULL, size, PROT_READ, MAP_PRIVATE, fd, 0)
                   : MAP_FAILED;
  close(fd);
  if (text == MAP_FAILED) return;
  // The length stops at the terminating NUL if there is one, and never runs past the mapping.
  struct xkb_keymap* keymap = xkb_keymap_new_from_buffer(
      s.xkb, text, strnlen(text, size), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (!keymap) return;
  // The old state and keymap go only once the new keymap has compiled; a bad one leaves them in
  // use.
  if (s.state) xkb_state_unref(s.state);
  if (s.keymap) xkb_keymap_unref(s.keymap);
  s.keymap = keymap;
  s.state = xkb_state_new(keymap);
}
static void Enter(void* data, struct wl_keyboard* k, uint32_t serial, struct wl_surface* surface,
                  struct wl_array* keys) {
  (void)data, (void)k, (void)serial, (void)surface, (void)keys;
}
static void Leave(void* data, struct wl_keyboard* k, uint32_t serial, struct wl_surface* surface) {
  (void)data, (void)k, (void)serial, (void)surface;
}
static void Key(void* data, struct wl_keyboard* k, uint32_t serial, uint32_t time, uint32_t key,
                uint32_t state) {
  (void)data, (void)k, (void)serial, (void)time;
  // Releases are ignored, and no key can be translated until a keymap has come.
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED || !s.state) return;
  // Wayland sends evdev codes, and XKB codes are 8 higher: Enter is 28 here and 36 in the keymap.
  const xkb_keysym_t symbol = xkb_state_key_get_one_sym(s.state, key + 8);
  if (symbol == XKB_KEY_Escape) s.running = 0;
  if (symbol == XKB_KEY_Return) {
    // With three files the index runs 0, 1, 2, 0; with one, the same file is read again.
    s.shown = (s.shown + 1) % s.count;
    if (!ReadFrame(s.paths[s.shown])) exit(1);
    // Set before Draw, which may return early; FrameDone then finds the mark and draws.
    s.dirty = 1;
    Draw();
  }
}
static void Modifiers(void* data, struct wl_keyboard* k, uint32_t serial, uint32_t depressed,
                      uint32_t latched, uint32_t locked, uint32_t group) {
  (void)data, (void)k, (void)serial;
  if (s.state) xkb_state_update_mask(s.state, depressed, latched, locked, 0, 0, group);
}
static void RepeatInfo(void* data, struct wl_keyboard* k, int32_t rate, int32_t delay) {
  (void)data, (void)k, (void)rate, (void)delay;
}
// libwayland aborts on an event whose handler is null, so even ignored events need their empty
// functions.
static const struct wl_keyboard_listener KeyboardListener = {
    .keymap = Keymap, .enter = Enter, .leave = Leave, .key = Key, .modifiers = Modifiers,
    .repeat_info = RepeatInfo};

static void Capabilities(void* data, struct wl_seat* seat, uint32_t capabilities) {
  (void)data;
  // Capabilities may be announced repeatedly; the keyboard is made only when gained and destroyed
  // when lost.
  if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && !s.keyboard) {
    s.keyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(s.keyboard, &KeyboardListener, NULL);
  } else if (!(capabilities & WL_SEAT_CAPABILITY_KEYBOARD) && s.keyboard) {
    wl_keyboard_destroy(s.keyboard);
    s.keyboard = NULL;
  }
}
static void SeatName(void* data, struct wl_seat* seat, const char* name) {
  (void)data, (void)seat, (void)name;
}
static const struct wl_seat_listener SeatListener = {.capabilities = Capabilities,
                                                     .name = SeatName};

static void Global(void* data, struct wl_registry* registry, uint32_t name, const char* interface,
                   uint32_t version) {
  (void)data;
  if (strcmp(interface, wl_compositor_interface.name) == 0) {
    // Version 4 is the first with wl_surface_damage_buffer, which Draw uses.
    s.compositor = wl_registry_bind(registry, name, &wl_compositor_interface, 4);
  } else if (strcmp(interface, wl_shm_interface.name) == 0) {
    s.shm = wl_registry_bind(registry, name, &wl_shm_interface, 1);
  } else if (strcmp(interface, xdg_wm_base_interface.name) == 0) {
    s.base = wl_registry_bind(registry, name, &xdg_wm_base_interface, 1);
    xdg_wm_base_add_listener(s.base, &BaseListener, NULL);
  } else if (strcmp(interface, wl_seat_interface.name) == 0 && !s.seat) {
    // Binding above the advertised version is a protocol error: an advertised 3 gives 3, a 9 gives
    // 5.
    s.seat = wl_registry_bind(registry, name, &wl_seat_interface, version < 5 ? version : 5);
    wl_seat_add_listener(s.seat, &SeatListener, NULL);
  }
}
static void GlobalRemove(void* data, struct wl_registry* registry, uint32_t name) {
  (void)data, (void)registry, (void)name;
}
static const struct wl_registry_listener RegistryListener = {.global = Global,
                                                             .global_remove = GlobalRemove};

int main(int argc, char** argv) {
  // The count is tested first, so argv[1] exists when it is read; atoi turns text that is no
  // number into 0, which is refused.
  if (argc < 3 || (s.scale = atoi(argv[1])) < 1 || s.scale > 8) {
    fprintf(stderr, "usage: bare_wl_shm SCALE FRAME.raw [FRAME.raw...]\n");
    return 2;
  }
  s.paths = argv + 2;
  s.count = argc - 2;
  if (!ReadFrame(s.paths[0])) return 1;
  s.width = FrameWidth * s.scale;
  s.height = FrameHeight * s.scale;
  struct wl_display* display = wl_display_connect(NULL);
  if (!display) return 1;
  // Made before any event is dispatched, as Keymap compiles with it.
  s.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  struct wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, NULL);
  wl_display_roundtrip(display);
  // A seat is not required: without one the frame still shows, and closing the window ends the
  // program.
  if (!s.compositor || !s.shm || !s.base) return 1;
  MakeBuffers();
  s.surface = wl_compositor_create_surface(s.compositor);
  struct xdg_surface* surface = xdg_wm_base_get_xdg_surface(s.base, s.surface);
  xdg_surface_add_listener(surface, &SurfaceListener, NULL);
  struct xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &ToplevelListener, NULL);
  xdg_toplevel_set_title(toplevel, "bare_wl_shm");
  xdg_toplevel_set_app_id(toplevel, "bare_wl_shm");
  wl_surface_commit(s.surface);
  s.running = 1;
  // Dispatch sends the pending requests, then blocks until events come; a lost connection gives -1
  // and ends the loop.
  while (s.running && wl_display_dispatch(display) >= 0) {
  }
  wl_display_disconnect(display);
  return 0;
}
