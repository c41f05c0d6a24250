#include "platform/host/wayland/wayland_display.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include <xdg-decoration-unstable-v1-client-protocol.h>
#include <xdg-shell-client-protocol.h>
#include "platform/host/frame_presentation.h"
#include "platform/host/picture_rect.h"
#include "platform/host/wake_pipe.h"
#include "platform/host/wayland/wayland_buffer.h"
#include "platform/host/wayland/wayland_keyboard.h"
#include "platform/host/wayland/wayland_libdecor.h"
#include "platform/host/wayland/wayland_window_size.h"

namespace {

// The window's application id: the desktop entry's name, so that a desktop finds its icon.
constexpr char AppId[] = "tarvenox";
// Buffers a window may have while the compositor holds the others.
constexpr std::size_t MostBuffers = 3;
// Outputs followed for their scale; a compositor announcing more is not believed past these.
constexpr std::size_t MostOutputs = 16;

// libwayland's own words on standard error (a missing runtime directory, a protocol error):
// the program says what it has to say itself.
void Quiet(const char*, va_list) {}

template <typename T>
void Destroy(T*& proxy, void (*destroy)(T*)) {
  if (proxy) destroy(proxy);
  proxy = nullptr;
}

}  // namespace

struct WaylandDisplay::State : LibdecorEvents {
  // Made first, since a signal may reach it from then on.
  WakePipe wake;
  int repeatTimer = timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);

  wl_display* display = nullptr;
  // The keyboard's events wait here until someone takes keys: a present reads the
  // connection, too.
  wl_event_queue* keyQueue = nullptr;
  wl_registry* registry = nullptr;
  wl_compositor* compositor = nullptr;
  std::uint32_t compositorVersion = 0;
  wl_shm* shm = nullptr;
  xdg_wm_base* wmBase = nullptr;
  wl_seat* seat = nullptr;
  wl_keyboard* keyboard = nullptr;
  // The outputs and their scales; the surface is drawn at the largest scale of those it is on.
  struct Output {
    wl_output* proxy = nullptr;
    std::int32_t scale = 1;
    bool showsSurface = false;
  };
  std::vector<Output> outputs;
  zxdg_decoration_manager_v1* decorations = nullptr;

  wl_surface* surface = nullptr;
  xdg_surface* xdgSurface = nullptr;
  xdg_toplevel* toplevel = nullptr;
  zxdg_toplevel_decoration_v1* decoration = nullptr;
  // Where the compositor offers no xdg-decoration: the window made and decorated by libdecor.
  std::unique_ptr<LibdecorWindow> decorated;
  wl_callback* frameCallback = nullptr;

  WaylandWindowSize size;
  std::int32_t modeWidth = 0;
  std::int32_t modeHeight = 0;
  std::int32_t outputScale = 1;
  WaylandKeyboard keys;
  std::vector<std::unique_ptr<ShmBuffer>> buffers;
  // What the surface shows: the rows a commit damages; and the size of the buffer it shows.
  ShownScreen surfaceShows;
  SurfaceSize attachedSize;
  int frameWidth = 0;
  int frameHeight = 0;
  std::string title{ProgramTitle};

  bool tried = false;
  bool usable = false;
  bool lost = false;
  // A configure came: the compositor waits for a commit of a new buffer.
  bool mustCommit = false;
  bool closeAsked = false;
  bool titlePending = false;
  bool woken = false;
  // Where keys go while someone takes them, and whether something was handed over.
  InputSink* sink = nullptr;
  bool delivered = false;

  ~State() override {
    CloseWindow();
    ReleaseKeyboard();
    Destroy(seat, wl_seat_destroy);
    for (Output& o : outputs) Destroy(o.proxy, wl_output_destroy);
    Destroy(decorations, zxdg_decoration_manager_v1_destroy);
    Destroy(wmBase, xdg_wm_base_destroy);
    Destroy(shm, wl_shm_destroy);
    Destroy(compositor, wl_compositor_destroy);
    Destroy(registry, wl_registry_destroy);
    Destroy(keyQueue, wl_event_queue_destroy);
    if (display) wl_display_disconnect(display);
    if (repeatTimer >= 0) close(repeatTimer);
  }

  bool Connect();
  bool Roundtrip();
  bool Step(bool sleep);
  bool Lose() {
    lost = true;
    return false;
  }
  void OpenWindow();
  void CloseWindow();
  void Present(const FrameView& frame);
  void ShowBlack();
  ShmBuffer* FreeBuffer();
  void Draw(ShmBuffer& buffer, const FrameView& frame);
  void Damage(const std::vector<RowRun>& runs, const PixelRect& picture, int frameHeight);
  void DamageWhole();
  void TakeKeys(InputSink& input);
  void ArmRepeat();
  void ToggleFullScreen();
  bool HasWindow() const { return toplevel || decorated; }
  // From version 3 on the compositor is told, and forgets the keyboard too.
  void ReleaseKeyboard() {
    if (keyboard && wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION) {
      wl_keyboard_release(keyboard);
      keyboard = nullptr;
    }
    Destroy(keyboard, wl_keyboard_destroy);
  }
  void SendTitle() {
    if (!titlePending || !HasWindow() || lost) return;
    titlePending = false;
    if (decorated) {
      decorated->SetTitle(title.c_str());
    } else {
      xdg_toplevel_set_title(toplevel, title.c_str());
    }
    Flush();
  }

  // libdecor's window.
  void Configured(std::int32_t width, std::int32_t height, bool fullScreen) override {
    static constexpr std::uint32_t FullScreenState[] = {2};
    size.Suggested(width, height,
                   fullScreen ? std::span<const std::uint8_t>(
                                    reinterpret_cast<const std::uint8_t*>(FullScreenState),
                                    sizeof FullScreenState)
                              : std::span<const std::uint8_t>());
    if (size.Settle()) surfaceShows.Forget();
    mustCommit = true;
    decorated->Answer(size.Size().width, size.Size().height);
  }
  void CloseAsked() override { closeAsked = true; }
  void CommitAsked() override {
    if (surface) wl_surface_commit(surface);
  }
  void Flush() {
    if (display && !lost && wl_display_flush(display) < 0 && errno != EAGAIN) Lose();
  }

  // The listeners, each with this State as its data.
  static State& Of(void* data) { return *static_cast<State*>(data); }
  static const wl_registry_listener RegistryListener;
  static const wl_output_listener OutputListener;
  static const wl_surface_listener SurfaceListener;
  Output* OutputOf(wl_output* proxy) {
    for (Output& o : outputs) {
      if (o.proxy == proxy) return &o;
    }
    return nullptr;
  }
  // The scale of the outputs the surface is on (before it is on any, the first output's).
  void TakeScale() {
    std::int32_t scale = outputs.empty() ? 1 : outputs.front().scale;
    bool onAny = false;
    for (const Output& o : outputs) {
      if (!o.showsSurface) continue;
      scale = onAny ? std::max(scale, o.scale) : o.scale;
      onAny = true;
    }
    // A compositor before wl_surface.set_buffer_scale shows every buffer at scale 1.
    outputScale = compositorVersion >= 3 ? scale : 1;
    size.OutputScale(outputScale);
  }
  static const wl_seat_listener SeatListener;
  static const wl_keyboard_listener KeyboardListener;
  static const xdg_wm_base_listener WmBaseListener;
  static const xdg_surface_listener XdgSurfaceListener;
  static const xdg_toplevel_listener ToplevelListener;
  static const wl_callback_listener FrameListener;
};

const wl_registry_listener WaylandDisplay::State::RegistryListener = {
    .global =
        [](void* data, wl_registry* from, std::uint32_t name, const char* interface,
           std::uint32_t version) {
          State& s = Of(data);
          auto bind = [&](const wl_interface& wanted, std::uint32_t most) {
            return wl_registry_bind(from, name, &wanted, std::min(version, most));
          };
          const std::string_view named = interface ? interface : "";
          if (named == wl_compositor_interface.name && !s.compositor) {
            s.compositorVersion = std::min(version, 4u);
            s.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
          } else if (named == wl_shm_interface.name && !s.shm) {
            s.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
          } else if (named == xdg_wm_base_interface.name && !s.wmBase) {
            s.wmBase = static_cast<xdg_wm_base*>(bind(xdg_wm_base_interface, 3));
            xdg_wm_base_add_listener(s.wmBase, &WmBaseListener, &s);
          } else if (named == wl_seat_interface.name && !s.seat) {
            s.seat = static_cast<wl_seat*>(bind(wl_seat_interface, 5));
            wl_seat_add_listener(s.seat, &SeatListener, &s);
          } else if (named == wl_output_interface.name && s.outputs.size() < MostOutputs) {
            s.outputs.push_back({static_cast<wl_output*>(bind(wl_output_interface, 2))});
            wl_output_add_listener(s.outputs.back().proxy, &OutputListener, &s);
          } else if (named == zxdg_decoration_manager_v1_interface.name && !s.decorations) {
            s.decorations = static_cast<zxdg_decoration_manager_v1*>(
                bind(zxdg_decoration_manager_v1_interface, 1));
          }
        },
    .global_remove = [](void*, wl_registry*, std::uint32_t) {},
};

const wl_output_listener WaylandDisplay::State::OutputListener = {
    .geometry = [](void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                   std::int32_t, const char*, const char*, std::int32_t) {},
    .mode =
        [](void* data, wl_output* output, std::uint32_t flags, std::int32_t width,
           std::int32_t height, std::int32_t) {
          State& s = Of(data);
          // The default size fits the first output.
          if (!(flags & WL_OUTPUT_MODE_CURRENT) || s.outputs.front().proxy != output) return;
          s.modeWidth = width;
          s.modeHeight = height;
          s.size.OutputMode(width, height);
        },
    .done = [](void*, wl_output*) {},
    .scale =
        [](void* data, wl_output* output, std::int32_t factor) {
          State& s = Of(data);
          if (Output* o = s.OutputOf(output)) o->scale = factor;
          s.TakeScale();
        },
    .name = nullptr,
    .description = nullptr,
};

const wl_surface_listener WaylandDisplay::State::SurfaceListener = {
    .enter =
        [](void* data, wl_surface*, wl_output* output) {
          State& s = Of(data);
          if (Output* o = s.OutputOf(output)) o->showsSurface = true;
          s.TakeScale();
        },
    .leave =
        [](void* data, wl_surface*, wl_output* output) {
          State& s = Of(data);
          if (Output* o = s.OutputOf(output)) o->showsSurface = false;
          s.TakeScale();
        },
};

const wl_seat_listener WaylandDisplay::State::SeatListener = {
    .capabilities =
        [](void* data, wl_seat* of, std::uint32_t capabilities) {
          State& s = Of(data);
          const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
          if (hasKeyboard && !s.keyboard) {
            s.keyboard = wl_seat_get_keyboard(of);
            wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(s.keyboard), s.keyQueue);
            wl_keyboard_add_listener(s.keyboard, &KeyboardListener, &s);
          } else if (!hasKeyboard && s.keyboard) {
            s.ReleaseKeyboard();
          }
        },
    .name = [](void*, wl_seat*, const char*) {},
};

const wl_keyboard_listener WaylandDisplay::State::KeyboardListener = {
    .keymap = [](void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                 std::uint32_t bytes) { Of(data).keys.TakeKeymap(format, fd, bytes); },
    .enter =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*, wl_array* held) {
          Of(data).keys.Entered({static_cast<const std::uint8_t*>(held->data), held->size});
        },
    .leave =
        [](void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
          State& s = Of(data);
          s.keys.Left(*s.sink);
          s.delivered = true;
          s.ArmRepeat();
        },
    .key =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
           std::uint32_t state) {
          State& s = Of(data);
          const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
          if (s.keys.Key(key, pressed, *s.sink) == WaylandKeyboard::Action::ToggleFullScreen) {
            s.ToggleFullScreen();
          }
          s.delivered = true;
          s.ArmRepeat();
        },
    .modifiers =
        [](void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
           std::uint32_t locked,
           std::uint32_t group) { Of(data).keys.Modifiers(depressed, latched, locked, group); },
    .repeat_info =
        [](void* data, wl_keyboard*, std::int32_t rate, std::int32_t delay) {
          State& s = Of(data);
          s.keys.RepeatInfo(rate, delay);
          s.ArmRepeat();
        },
};

const xdg_wm_base_listener WaylandDisplay::State::WmBaseListener = {
    .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); },
};

const xdg_surface_listener WaylandDisplay::State::XdgSurfaceListener = {
    .configure =
        [](void* data, xdg_surface* configured, std::uint32_t serial) {
          State& s = Of(data);
          xdg_surface_ack_configure(configured, serial);
          if (s.size.Settle()) s.surfaceShows.Forget();
          s.mustCommit = true;
        },
};

const xdg_toplevel_listener WaylandDisplay::State::ToplevelListener = {
    .configure =
        [](void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array* states) {
          Of(data).size.Suggested(width, height,
                                  {static_cast<const std::uint8_t*>(states->data), states->size});
        },
    .close = [](void* data, xdg_toplevel*) { Of(data).closeAsked = true; },
    .configure_bounds = nullptr,
    .wm_capabilities = nullptr,
};

const wl_callback_listener WaylandDisplay::State::FrameListener = {
    .done =
        [](void* data, wl_callback* callback, std::uint32_t) {
          State& s = Of(data);
          wl_callback_destroy(callback);
          if (s.frameCallback == callback) s.frameCallback = nullptr;
        },
};

bool WaylandDisplay::State::Connect() {
  wl_log_set_handler_client(Quiet);
  display = wl_display_connect(nullptr);
  if (!display) return false;
  keyQueue = wl_display_create_queue(display);
  registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &RegistryListener, this);
  // The globals, then what they tell of themselves: the output's mode, the seat's keyboard.
  if (!Roundtrip() || !compositor || !shm || !wmBase) return false;
  return Roundtrip();
}

bool WaylandDisplay::State::Roundtrip() {
  bool done = false;
  static const wl_callback_listener doneListener = {
      .done = [](void* data, wl_callback*, std::uint32_t) { *static_cast<bool*>(data) = true; },
  };
  wl_callback* callback = wl_display_sync(display);
  wl_callback_add_listener(callback, &doneListener, &done);
  // A signal's wake-up ends the wait for a compositor that does not answer.
  woken = false;
  while (!done && !woken && Step(true)) {
  }
  wl_callback_destroy(callback);
  return done;
}

// Reads and handles what the compositor sent; with `sleep`, waits for it (or for a signal, or
// for a held key's next repeat) first. False once the connection is lost.
bool WaylandDisplay::State::Step(bool sleep) {
  if (lost) return false;
  while (wl_display_prepare_read(display) != 0) {
    if (wl_display_dispatch_pending(display) < 0) return Lose();
    // Handled events may be what the caller waits for.
    sleep = false;
  }
  const bool unsent = wl_display_flush(display) < 0;
  if (unsent && errno != EAGAIN) {
    wl_display_cancel_read(display);
    return Lose();
  }
  pollfd fds[] = {
      {wl_display_get_fd(display), static_cast<short>(POLLIN | (unsent ? POLLOUT : 0)), 0},
      {wake.ReadEnd(), POLLIN, 0},
      {repeatTimer, POLLIN, 0},
  };
  const int ready = poll(fds, std::size(fds), sleep ? -1 : 0);
  if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
    if (wl_display_read_events(display) < 0) return Lose();
  } else {
    wl_display_cancel_read(display);
  }
  if (wl_display_dispatch_pending(display) < 0) return Lose();
  if (ready > 0 && (fds[1].revents & POLLIN)) {
    wake.Drain();
    woken = true;
  }
  if (ready > 0 && (fds[2].revents & POLLIN)) {
    std::uint64_t expirations = 0;
    if (read(repeatTimer, &expirations, sizeof expirations) > 0 && sink) {
      keys.Repeat(*sink);
      delivered = true;
    }
  }
  return true;
}

void WaylandDisplay::State::TakeKeys(InputSink& input) {
  sink = &input;
  if (wl_display_dispatch_queue_pending(display, keyQueue) < 0) Lose();
  if (closeAsked) {
    closeAsked = false;
    delivered = true;
    input.BreakTyped();
  }
}

void WaylandDisplay::State::ArmRepeat() {
  if (repeatTimer < 0) return;
  itimerspec when{};
  if (const std::optional<KeyRepeat> repeat = keys.Repeating()) {
    auto after = [](std::uint32_t ms) {
      return timespec{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
    };
    when.it_value = after(repeat->delayMs);
    when.it_interval = after(repeat->intervalMs);
  }
  // Without a key repeating the timer is off, and the wait sleeps until an event.
  timerfd_settime(repeatTimer, 0, &when, nullptr);
}

void WaylandDisplay::State::OpenWindow() {
  size = WaylandWindowSize{};
  size.OutputMode(modeWidth, modeHeight);
  for (Output& o : outputs) o.showsSurface = false;
  TakeScale();
  surfaceShows.Forget();
  surface = wl_compositor_create_surface(compositor);
  wl_surface_add_listener(surface, &SurfaceListener, this);
  titlePending = false;
  if (!decorations) decorated = LibdecorWindow::Make(display, surface, *this);
  if (decorated) {
    decorated->SetTitle(title.c_str());
    decorated->SetAppId(AppId);
    decorated->SetLimits(ReferenceWidthPx, ReferenceHeightPx, LargestPictureSidePx,
                         LargestPictureSidePx);
    decorated->Map();
    Flush();
    return;
  }
  xdgSurface = xdg_wm_base_get_xdg_surface(wmBase, surface);
  xdg_surface_add_listener(xdgSurface, &XdgSurfaceListener, this);
  toplevel = xdg_surface_get_toplevel(xdgSurface);
  xdg_toplevel_add_listener(toplevel, &ToplevelListener, this);
  xdg_toplevel_set_title(toplevel, title.c_str());
  titlePending = false;
  xdg_toplevel_set_app_id(toplevel, AppId);
  xdg_toplevel_set_min_size(toplevel, ReferenceWidthPx, ReferenceHeightPx);
  xdg_toplevel_set_max_size(toplevel, LargestPictureSidePx, LargestPictureSidePx);
  if (decorations) {
    decoration = zxdg_decoration_manager_v1_get_toplevel_decoration(decorations, toplevel);
    zxdg_toplevel_decoration_v1_set_mode(decoration, ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
  }
  // The first commit carries no buffer: the compositor answers it with the first configure.
  wl_surface_commit(surface);
  Flush();
}

void WaylandDisplay::State::CloseWindow() {
  Destroy(frameCallback, wl_callback_destroy);
  decorated.reset();
  Destroy(decoration, zxdg_toplevel_decoration_v1_destroy);
  Destroy(toplevel, xdg_toplevel_destroy);
  Destroy(xdgSurface, xdg_surface_destroy);
  Destroy(surface, wl_surface_destroy);
  buffers.clear();
  attachedSize = {};
  mustCommit = false;
  closeAsked = false;
  Flush();
}

ShmBuffer* WaylandDisplay::State::FreeBuffer() {
  const SurfaceSize wanted = size.BufferSize();
  // Buffers of another size are of no more use; the compositor keeps what it still shows.
  std::erase_if(buffers,
                [&](const std::unique_ptr<ShmBuffer>& buffer) { return buffer->Size() != wanted; });
  for (const std::unique_ptr<ShmBuffer>& buffer : buffers) {
    if (!buffer->Busy()) return buffer.get();
  }
  if (buffers.size() >= MostBuffers) return nullptr;
  std::unique_ptr<ShmBuffer> made = ShmBuffer::Make(shm, wanted);
  if (!made) return nullptr;
  buffers.push_back(std::move(made));
  return buffers.back().get();
}

void WaylandDisplay::State::Draw(ShmBuffer& buffer, const FrameView& frame) {
  const std::vector<RowRun> runs = buffer.Holds().Changes(frame, false);
  if (runs.empty()) return;
  const SurfaceSize whole = buffer.Size();
  const PixelRect picture = PictureRect(whole.width, whole.height);
  const std::size_t pitch = buffer.Pitch();
  std::uint8_t* at = buffer.Pixels() + static_cast<std::size_t>(picture.y) * pitch +
                     static_cast<std::size_t>(picture.x) * 4;
  const auto width = static_cast<std::size_t>(frame.width);
  const std::uint32_t* colours = frame.colours.data();
  if (picture.width % frame.width != 0 || picture.height % frame.height != 0) {
    // At a scale that is not whole an output row may show two frame rows: drawn whole.
    ExpandFrameSharp(frame.indices.data(), width, static_cast<std::size_t>(frame.height), colours,
                     at, pitch, static_cast<std::size_t>(picture.width),
                     static_cast<std::size_t>(picture.height));
    return;
  }
  const int rowScale = picture.height / frame.height;
  for (const RowRun& run : runs) {
    const auto rows = static_cast<std::size_t>(run.last - run.first);
    ExpandFrameScaled(frame.indices.data() + static_cast<std::size_t>(run.first) * width, width,
                      rows, colours, at + static_cast<std::size_t>(run.first * rowScale) * pitch,
                      pitch, static_cast<std::size_t>(picture.width), rows * rowScale);
  }
}

void WaylandDisplay::State::DamageWhole() {
  const SurfaceSize whole = size.BufferSize();
  if (compositorVersion >= 4) {
    wl_surface_damage_buffer(surface, 0, 0, whole.width, whole.height);
  } else {
    wl_surface_damage(surface, 0, 0, whole.width / size.Scale(), whole.height / size.Scale());
  }
}

void WaylandDisplay::State::Damage(const std::vector<RowRun>& runs, const PixelRect& picture,
                                   int rows) {
  const SurfaceSize whole = size.BufferSize();
  const int scale = size.Scale();
  for (const RowRun& run : runs) {
    // The output rows that show frame rows [first, last), and one more each side where a
    // sharp scale mixes two frame rows.
    const int top = std::max(0, picture.y + run.first * picture.height / rows - 1);
    const int bottom =
        std::min(whole.height, picture.y + (run.last * picture.height + rows - 1) / rows + 1);
    if (compositorVersion >= 4) {
      wl_surface_damage_buffer(surface, 0, top, whole.width, bottom - top);
    } else {
      wl_surface_damage(surface, 0, top / scale, whole.width / scale,
                        (bottom + scale - 1) / scale - top / scale);
    }
  }
}

// Commits the frame when the compositor is ready for it: after its configure at once, else
// once it has shown the commit before (its frame callback). Otherwise the frame waits, and the
// key wait presents it when the compositor is ready.
void WaylandDisplay::State::Present(const FrameView& frame) {
  if (!surface || lost || !size.Settled() || frame.width <= 0 || frame.height <= 0 ||
      frame.indices.size() < static_cast<std::size_t>(frame.width) * frame.height) {
    return;
  }
  if (frameCallback && !mustCommit) return;
  const SurfaceSize whole = size.BufferSize();
  const std::vector<RowRun> runs = surfaceShows.Changes(frame, false);
  if (runs.empty() && attachedSize == whole) {
    // What the surface shows is the frame already: a configure is answered by a commit alone.
    if (mustCommit) wl_surface_commit(surface);
    mustCommit = false;
    Flush();
    return;
  }
  ShmBuffer* buffer = FreeBuffer();
  if (!buffer) {
    // The compositor holds every buffer: the frame goes whole once one comes back.
    surfaceShows.Forget();
    return;
  }
  Draw(*buffer, frame);
  if (attachedSize == whole) {
    Damage(runs, PictureRect(whole.width, whole.height), frame.height);
  } else {
    DamageWhole();
  }
  attachedSize = whole;
  if (compositorVersion >= 3) wl_surface_set_buffer_scale(surface, size.Scale());
  wl_surface_attach(surface, buffer->Buffer(), 0, 0);
  buffer->Attached();
  Destroy(frameCallback, wl_callback_destroy);
  frameCallback = wl_surface_frame(surface);
  wl_callback_add_listener(frameCallback, &FrameListener, this);
  wl_surface_commit(surface);
  mustCommit = false;
  Flush();
  SendTitle();
}

void WaylandDisplay::State::ShowBlack() {
  if (!surface || lost || !size.Settled()) return;
  ShmBuffer* buffer = FreeBuffer();
  if (!buffer) return;
  if (compositorVersion >= 3) wl_surface_set_buffer_scale(surface, size.Scale());
  wl_surface_attach(surface, buffer->Buffer(), 0, 0);
  buffer->Attached();
  DamageWhole();
  attachedSize = size.BufferSize();
  // No frame callback: the picture that follows need not wait for this to be shown.
  wl_surface_commit(surface);
  surfaceShows.Cleared();
  mustCommit = false;
  Flush();
}

void WaylandDisplay::State::ToggleFullScreen() {
  if (decorated) {
    decorated->SetFullScreen(!size.FullScreen());
    Flush();
    return;
  }
  if (!toplevel) return;
  if (size.FullScreen()) {
    xdg_toplevel_unset_fullscreen(toplevel);
  } else {
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
  }
  Flush();
}

WaylandDisplay::WaylandDisplay() : state_(std::make_unique<State>()) {}

WaylandDisplay::~WaylandDisplay() = default;

bool WaylandDisplay::CanShowScreen() {
  State& s = *state_;
  if (!s.tried) {
    s.tried = true;
    s.usable = s.Connect();
  }
  return s.usable && !s.lost;
}

bool WaylandDisplay::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!CanShowScreen()) return false;
  s.frameWidth = width;
  s.frameHeight = height;
  if (!s.surface) {
    s.OpenWindow();
    // Shown at once, black, as a window system maps a new window: keys typed while the
    // program is still busy before its first picture are the window's.
    if (s.Roundtrip()) s.ShowBlack();
  }
  return !s.lost;
}

void WaylandDisplay::CloseScreen() {
  state_->CloseWindow();
}

void WaylandDisplay::SetTitle(std::string_view title) {
  State& s = *state_;
  if (s.title == title) return;
  s.title = title;
  // Sent after the present that follows: a compositor busy with a new title shows the picture
  // later (sway by some milliseconds), and the picture matters first.
  s.titlePending = s.HasWindow();
}

void WaylandDisplay::Present(const FrameView& frame) {
  State& s = *state_;
  if (!s.surface || s.lost) return;
  // The compositor's configure may be waiting already.
  s.Step(false);
  s.Present(frame);
}

void WaylandDisplay::WaitInput(const FrameView& frame, InputSink& input) {
  State& s = *state_;
  if (!CanShowScreen()) {
    input.BreakTyped();
    return;
  }
  s.delivered = false;
  s.woken = false;
  s.TakeKeys(input);
  while (!s.delivered && !s.woken && !s.lost) {
    s.Present(frame);
    // The picture is sent, or waits for the compositor: the title goes now in any case.
    s.SendTitle();
    if (!s.Step(true)) break;
    s.TakeKeys(input);
  }
  if (!s.lost) s.Present(frame);
  s.sink = nullptr;
  if (s.lost) input.BreakTyped();
}

void WaylandDisplay::PollInput(InputSink& input) {
  State& s = *state_;
  if (!s.usable || s.lost) return;
  s.Step(false);
  s.TakeKeys(input);
  s.sink = nullptr;
  if (s.lost) input.BreakTyped();
}

void WaylandDisplay::WakeFromSignal() {
  state_->wake.Wake();
}
