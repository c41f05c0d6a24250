#include "platform/host/x11/x11_display.h"

#include <poll.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <utility>

#include "platform/host/frame_presentation.h"
#include "platform/host/picture_rect.h"
#include "platform/host/wake_pipe.h"
#include "platform/host/x11/x11_bands.h"
#include "platform/host/x11/x11_connection.h"
#include "platform/host/x11/x11_key_input.h"
#include "platform/host/x11/x11_shown_screen.h"

namespace {

// The picture is never made larger than this, whatever the window's size (a client with no
// window manager to stop it can make one 32767 pixels square): at a scale that is not whole
// the shared memory holds the picture at its shown size, and an output row of it must fit a
// slot of the ring many times over.
constexpr int MaxPictureWidthPx = LargestWindowSide;

struct FreeEvent {
  void operator()(xcb_generic_event_t* event) const { std::free(event); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeEvent>;

int EventType(const xcb_generic_event_t& event) {
  return event.response_type & 0x7f;
}

// Whether the event came at or after the request with sequence number `request`: events carry
// the low 16 bits of the last request the server had read when it made them.
bool CameAfter(const xcb_generic_event_t& event, std::uint16_t request) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(event.sequence - request)) >= 0;
}

}  // namespace

struct X11Display::State {
  // Made before the connection starts, since a signal may reach it from then on.
  WakePipe wake;
  X11Startup startup;
  bool started = false;
  std::unique_ptr<X11Session> session;
  bool lost = false;  // the connection broke, or the server refused a request

  bool mapped = false;
  int windowX = 0;
  int windowY = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  int frameWidth = 0;
  int frameHeight = 0;

  ShownScreen shown;
  // The first request of the last present that showed the whole picture: an exposure from
  // before it was painted over by it.
  std::uint16_t coveredSince = 0;
  bool presentPending = false;
  // The ring's slots that the server may still be reading, and the one to take next.
  std::array<bool, RingSlots> slotBusy{};
  int nextSlot = 0;
  // At a scale that is not whole the frame goes whole, through memory of the picture's size,
  // made when first needed.
  ShmImage whole;
  bool wholeBusy = false;
  // Events read while waiting for a slot, handled with the next ones.
  std::deque<Event> deferred;
  X11KeyInput keys;

  // The colour the GC fills with, once set.
  std::optional<std::uint32_t> fillColour;

  std::optional<bool> managerDoesFullScreen;
  bool fullScreen = false;
  PixelRect windowedGeometry;

  bool Start() {
    if (!started) {
      started = true;
      session = startup.Wait();
    }
    return session && !lost;
  }

  xcb_connection_t* Connection() const { return session->connection; }

  void OpenWindow() {
    X11Session& s = *session;
    if (!s.window) {
      const int scale = DefaultWindowScale(s.usableWidth, s.usableHeight);
      s.MakeWindow(ReferenceWidthPx * scale, ReferenceHeightPx * scale);
    }
    if (!mapped) {
      // As made; the server's ConfigureNotify events tell every change from then on.
      windowX = s.windowX;
      windowY = s.windowY;
      windowWidth = s.windowWidth;
      windowHeight = s.windowHeight;
      xcb_map_window(Connection(), s.window);
      // Named after the map, so that whoever finds the window by its name finds it mapped.
      s.NameWindow(ProgramTitle);
      xcb_flush(Connection());
      mapped = true;
      // The server clears the window to its black background as it maps it, before any
      // present that follows.
      shown.Cleared();
    }
  }

  void CloseWindow() {
    if (!session || !session->window) return;
    xcb_destroy_window(Connection(), session->window);
    xcb_flush(Connection());
    session->window = 0;
    mapped = false;
    fullScreen = false;
    shown.Forget();
    keys.Reset();
  }

  bool IsCompletion(const xcb_generic_event_t& event) const {
    return EventType(event) == session->shmFirstEvent + XCB_SHM_COMPLETION;
  }

  // The server has read the pixels of a copy: its slot may be written again.
  void Completed(const xcb_generic_event_t& event) {
    const auto& done = reinterpret_cast<const xcb_shm_completion_event_t&>(event);
    if (done.shmseg == session->ring.Segment()) {
      const std::size_t slot = done.offset / RingSlotBytes;
      if (slot < slotBusy.size()) slotBusy[slot] = false;
    } else if (done.shmseg == whole.Segment()) {
      wholeBusy = false;
    }
  }

  // Reads events until `free()` holds; those other than completions wait for the next look.
  template <typename Condition>
  void WaitUntil(Condition free) {
    while (!free() && !lost) {
      Event event(xcb_wait_for_event(Connection()));
      const bool refused = event && EventType(*event) == 0;
      if (!event || refused) {
        // The connection broke, or a request was refused and sends no completion: nothing is
        // read from the memory any more.
        slotBusy.fill(false);
        wholeBusy = false;
      }
      if (!event) return;
      if (IsCompletion(*event)) {
        Completed(*event);
      } else {
        deferred.push_back(std::move(event));
      }
    }
  }

  // A slot of the ring to write a band into, once the server has read what it held.
  int TakeSlot() {
    const int slot = nextSlot;
    WaitUntil([&] { return !slotBusy[slot]; });
    slotBusy[slot] = true;
    nextSlot = (slot + 1) % RingSlots;
    return slot;
  }

  // The picture's place in the window, and whether the frame fills it by whole multiples.
  PixelRect PictureArea() const {
    PixelRect area = PictureRect(windowWidth, windowHeight);
    if (area.width > MaxPictureWidthPx) {
      area.width = MaxPictureWidthPx;
      area.height = MaxPictureWidthPx * ReferenceHeightPx / ReferenceWidthPx;
      area.x = (windowWidth - area.width) / 2;
      area.y = (windowHeight - area.height) / 2;
    }
    return area;
  }

  // Expands the rows of the frame that changed into the shared memory, scaled, and has the
  // server copy them into the window.
  void Present(const FrameView& frame) {
    presentPending = false;
    if (!session || lost || !mapped || frame.width != frameWidth || frame.height != frameHeight ||
        frame.width <= 0 || frame.height <= 0) {
      return;
    }
    const PixelRect area = PictureArea();
    if (area.width <= 0 || area.height <= 0) return;
    // At a whole scale each frame row is a band of whole output rows, so the rows that changed
    // can go alone; at any other the frame goes whole.
    const bool wholeScale = area.width % frame.width == 0 && area.height % frame.height == 0;
    const std::vector<RowRun> runs = shown.Changes(frame, !wholeScale);
    if (runs.empty()) return;
    const std::optional<std::uint16_t> first =
        wholeScale ? PresentBands(frame, area, runs) : PresentWhole(frame, area);
    if (!first) {
      shown.Forget();
      return;
    }
    if (shown.LastWasComplete()) coveredSince = *first;
    xcb_flush(Connection());
  }

  // Copies a block of `width` x `height` pixels from shared memory into the window at (x, y);
  // the sequence number of the request.
  std::uint16_t Put(const ShmImage& from, std::size_t offset, int width, int height, int x, int y,
                    bool completion) {
    const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
    const xcb_void_cookie_t cookie = xcb_shm_put_image(
        Connection(), session->window, session->gc, u16(width), u16(height), 0, 0, u16(width),
        u16(height), static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
        session->screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, completion ? 1 : 0, from.Segment(),
        static_cast<std::uint32_t>(offset));
    return static_cast<std::uint16_t>(cookie.sequence);
  }

  // The frame scaled whole into memory of the picture's size, and copied at once.
  std::optional<std::uint16_t> PresentWhole(const FrameView& frame, const PixelRect& area) {
    const std::size_t pitch = static_cast<std::size_t>(area.width) * 4;
    const std::size_t bytes = pitch * static_cast<std::size_t>(area.height);
    WaitUntil([&] { return !wholeBusy; });
    if (whole.Bytes() < bytes && !whole.Create(Connection(), bytes)) return std::nullopt;
    // Sharp: an output pixel on the edge of two frame pixels shows them mixed by coverage.
    ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(frame.width),
                     static_cast<std::size_t>(frame.height), frame.colours.data(), whole.Pixels(),
                     pitch, static_cast<std::size_t>(area.width),
                     static_cast<std::size_t>(area.height));
    wholeBusy = true;
    return Put(whole, 0, area.width, area.height, area.x, area.y, true);
  }

  // The changed rows in bands of a slot each, each sent as soon as it is expanded so that the
  // server's copy of one overlaps the expansion of the next (the picture, at the top, shows
  // first); in each, only the columns that are not colour 0 are copied, and the rest is
  // filled. The sequence number of the first request.
  std::optional<std::uint16_t> PresentBands(const FrameView& frame, const PixelRect& area,
                                            const std::vector<RowRun>& runs) {
    xcb_connection_t* c = Connection();
    const int scaleX = area.width / frame.width;
    const int scaleY = area.height / frame.height;
    const auto width = static_cast<std::size_t>(frame.width);
    // Output rows of the whole picture's width that fit a slot (at least 8: the picture is at
    // most MaxPictureWidthPx wide).
    const int fitRows =
        static_cast<int>(RingSlotBytes / (static_cast<std::size_t>(area.width) * 4));
    const std::vector<RowRun> bands = CutIntoBands(runs, std::max(1, fitRows / scaleY));
    // A window just cleared to black needs no fill of black.
    const bool fill = !(shown.LastOntoBlack() && frame.colours[0] == 0);
    if (fill && fillColour != frame.colours[0]) {
      fillColour = frame.colours[0];
      xcb_change_gc(c, session->gc, XCB_GC_FOREGROUND, &*fillColour);
    }
    std::optional<std::uint16_t> first;
    auto note = [&](std::uint16_t sequence) {
      if (!first) first = sequence;
    };
    for (const RowRun& band : bands) {
      const int top = band.first * scaleY;
      const int rows = (band.last - band.first) * scaleY;
      const std::optional<ColumnSpan> columns =
          NonZeroColumns(frame.indices.data(), width, band.first, band.last);
      const int left = columns ? columns->first * scaleX : area.width;
      const int right = columns ? columns->last * scaleX : area.width;
      if (fill) {
        const auto s16 = [](int v) { return static_cast<std::int16_t>(v); };
        const auto u16 = [](int v) { return static_cast<std::uint16_t>(v); };
        xcb_rectangle_t plain[2];
        std::uint32_t count = 0;
        if (left > 0) plain[count++] = {s16(area.x), s16(area.y + top), u16(left), u16(rows)};
        if (right < area.width) {
          plain[count++] = {s16(area.x + right), s16(area.y + top), u16(area.width - right),
                            u16(rows)};
        }
        if (count) {
          note(static_cast<std::uint16_t>(
              xcb_poly_fill_rectangle(c, session->window, session->gc, count, plain).sequence));
        }
      }
      if (columns) {
        const int slot = TakeSlot();
        const std::size_t offset = static_cast<std::size_t>(slot) * RingSlotBytes;
        std::uint8_t* pixels = session->ring.Pixels() + offset;
        const int blockWidth = right - left;
        const std::size_t pitch = static_cast<std::size_t>(blockWidth) * 4;
        if (rows <= fitRows) {
          ExpandBlockScaled(frame.indices.data(), width, band.first, band.last, *columns,
                            frame.colours.data(), scaleX, scaleY, pixels, pitch);
          note(Put(session->ring, offset, blockWidth, rows, area.x + left, area.y + top, true));
        } else {
          // One frame row taller than a slot, at a scale of a dozen: the slot holds some of its
          // output rows, copied again and again down the row.
          ExpandBlockScaled(frame.indices.data(), width, band.first, band.last, *columns,
                            frame.colours.data(), scaleX, fitRows, pixels, pitch);
          for (int y = 0; y < rows; y += fitRows) {
            note(Put(session->ring, offset, blockWidth, std::min(fitRows, rows - y), area.x + left,
                     area.y + top + y, y + fitRows >= rows));
          }
        }
      }
      xcb_flush(c);
    }
    return first;
  }

  // Alt+Enter: the window manager's full screen where it has one, else the window made as
  // large as the screen by the program itself.
  void ToggleFullScreen() {
    xcb_connection_t* c = Connection();
    const xcb_window_t root = session->screen->root;
    if (!managerDoesFullScreen) {
      managerDoesFullScreen = false;
      auto reply = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>(
          xcb_get_property_reply(
              c, xcb_get_property(c, 0, root, session->atoms.netSupported, XCB_ATOM_ATOM, 0, 4096),
              nullptr),
          &std::free);
      if (reply && reply->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        const int count = xcb_get_property_value_length(reply.get()) / 4;
        managerDoesFullScreen =
            std::find(atoms, atoms + count, session->atoms.netFullScreen) != atoms + count;
      }
    }
    if (*managerDoesFullScreen) {
      xcb_client_message_event_t message{};
      message.response_type = XCB_CLIENT_MESSAGE;
      message.format = 32;
      message.window = session->window;
      message.type = session->atoms.netState;
      message.data.data32[0] = 2;  // toggle
      message.data.data32[1] = session->atoms.netFullScreen;
      message.data.data32[3] = 1;  // asked by an application
      xcb_send_event(c, 0, root,
                     XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                     reinterpret_cast<const char*>(&message));
    } else {
      if (!fullScreen) windowedGeometry = {windowX, windowY, windowWidth, windowHeight};
      const PixelRect to = fullScreen ? windowedGeometry
                                      : PixelRect{0, 0, session->screen->width_in_pixels,
                                                  session->screen->height_in_pixels};
      const std::uint32_t values[] = {
          static_cast<std::uint32_t>(to.x), static_cast<std::uint32_t>(to.y),
          static_cast<std::uint32_t>(to.width), static_cast<std::uint32_t>(to.height)};
      xcb_configure_window(c, session->window,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT,
                           values);
      fullScreen = !fullScreen;
    }
    xcb_flush(c);
  }

  // The next event: one read while waiting for a completion first, then the connection's.
  Event NextEvent() {
    if (!deferred.empty()) {
      Event event = std::move(deferred.front());
      deferred.pop_front();
      return event;
    }
    return Event(xcb_poll_for_event(Connection()));
  }

  void Handle(Event event, InputSink& input) {
    const xcb_generic_event_t& generic = *event;
    switch (EventType(generic)) {
      case 0:
        // A request the server refused: the window is gone (destroyed by another client) or
        // the server is in trouble. The program ends as by a break, through its exit routine.
        lost = true;
        input.BreakTyped();
        return;
      case XCB_KEY_PRESS: {
        const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(generic);
        if (keys.Pressed(session->keyboard, press.detail, press.state, input) ==
            X11KeyInput::Action::ToggleFullScreen) {
          ToggleFullScreen();
        }
        return;
      }
      case XCB_KEY_RELEASE: {
        const auto& release = reinterpret_cast<const xcb_key_release_event_t&>(generic);
        // The server's auto-repeat sends a release and a press of the same key at the same
        // moment: the key stays held, and the press is a repeat.
        Event next = NextEvent();
        if (next && EventType(*next) == XCB_KEY_PRESS) {
          const auto& press = reinterpret_cast<const xcb_key_press_event_t&>(*next);
          if (press.detail == release.detail && press.time == release.time) {
            Handle(std::move(next), input);
            return;
          }
        }
        keys.Released(release.detail, input);
        if (next) Handle(std::move(next), input);
        return;
      }
      case XCB_EXPOSE:
        if (reinterpret_cast<const xcb_expose_event_t&>(generic).window == session->window &&
            CameAfter(generic, coveredSince)) {
          shown.Forget();
          presentPending = true;
        }
        return;
      case XCB_CONFIGURE_NOTIFY: {
        const auto& configure = reinterpret_cast<const xcb_configure_notify_event_t&>(generic);
        if (configure.window != session->window) return;
        windowX = configure.x;
        windowY = configure.y;
        if (configure.width > LargestWindowSide || configure.height > LargestWindowSide) {
          // Made larger than the limit by a client that no window manager stopped: back
          // within it.
          const std::uint32_t size[] = {
              static_cast<std::uint32_t>(std::min<int>(configure.width, LargestWindowSide)),
              static_cast<std::uint32_t>(std::min<int>(configure.height, LargestWindowSide))};
          xcb_configure_window(Connection(), session->window,
                               XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, size);
          xcb_flush(Connection());
        }
        if (configure.width != windowWidth || configure.height != windowHeight) {
          windowWidth = configure.width;
          windowHeight = configure.height;
          shown.Forget();
          presentPending = true;
        }
        return;
      }
      case XCB_DESTROY_NOTIFY:
        if (reinterpret_cast<const xcb_destroy_notify_event_t&>(generic).window ==
            session->window) {
          // Another client destroyed the window: the program ends as by its close button.
          session->window = 0;
          mapped = false;
          lost = true;
          input.BreakTyped();
        }
        return;
      case XCB_CLIENT_MESSAGE: {
        const auto& message = reinterpret_cast<const xcb_client_message_event_t&>(generic);
        if (message.type == session->atoms.protocols &&
            message.data.data32[0] == session->atoms.deleteWindow) {
          input.BreakTyped();
        }
        return;
      }
      case XCB_FOCUS_OUT:
        keys.FocusLost(input);
        return;
      case XCB_KEYMAP_NOTIFY: {
        const auto& keymap = reinterpret_cast<const xcb_keymap_notify_event_t&>(generic);
        keys.HeldAtFocus(keymap.keys);
        return;
      }
      case XCB_MAPPING_NOTIFY: {
        const auto& mapping = reinterpret_cast<const xcb_mapping_notify_event_t&>(generic);
        if (mapping.request != XCB_MAPPING_POINTER) session->ReadKeyboard();
        return;
      }
      default:
        if (IsCompletion(generic)) Completed(generic);
        return;
    }
  }

  // Handles every event that has come, without waiting; whether there was any.
  bool HandlePending(InputSink& input) {
    bool any = false;
    while (!lost) {
      Event event = NextEvent();
      if (!event) break;
      any = true;
      Handle(std::move(event), input);
    }
    if (!lost && xcb_connection_has_error(Connection())) {
      // The server went away, or the connection broke: the same way out as a refused request.
      lost = true;
      input.BreakTyped();
      any = true;
    }
    return any;
  }

  void Wait(const FrameView& frame, InputSink& input) {
    if (!Start()) {
      input.BreakTyped();
      return;
    }
    if (!HandlePending(input) && !presentPending) {
      xcb_flush(Connection());
      pollfd sources[] = {{xcb_get_file_descriptor(Connection()), POLLIN, 0},
                          {wake.ReadEnd(), POLLIN, 0}};
      // No timeout: the server's events or a signal's wake-up end the sleep.
      poll(sources, 2, -1);
      if (sources[1].revents) wake.Drain();
      HandlePending(input);
    }
    if (presentPending) Present(frame);
  }
};

X11Display::X11Display() : state_(std::make_unique<State>()) {}

X11Display::~X11Display() {
  state_->CloseWindow();
}

bool X11Display::CanShowScreen() {
  return state_->Start();
}

bool X11Display::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!s.Start()) return false;
  s.OpenWindow();
  s.frameWidth = width;
  s.frameHeight = height;
  return true;
}

void X11Display::CloseScreen() {
  state_->CloseWindow();
}

void X11Display::SetTitle(std::string_view title) {
  State& s = *state_;
  if (!s.session || s.lost || !s.session->window) return;
  s.session->NameWindow(title);
  xcb_flush(s.Connection());
}

void X11Display::Present(const FrameView& frame) {
  state_->Present(frame);
}

void X11Display::WaitInput(const FrameView& frame, InputSink& input) {
  state_->Wait(frame, input);
}

void X11Display::PollInput(InputSink& input) {
  State& s = *state_;
  if (s.session && !s.lost) s.HandlePending(input);
}

void X11Display::WakeFromSignal() {
  state_->wake.Wake();
}
