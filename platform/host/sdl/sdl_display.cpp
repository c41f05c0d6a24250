#include "platform/host/sdl/sdl_display.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/host/busy_server.h"
#include "platform/host/display_loss.h"
#include "platform/host/frame_presentation.h"
#include "platform/host/picture_rect.h"
#include "platform/host/sdl/quiet_library.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/sdl/sdl_x11_connection.h"
#include "platform/host/wake_pipe.h"
#include "platform/host/window_icon.h"

namespace {

constexpr int ReferenceWidth = ReferenceWidthPx;
constexpr int ReferenceHeight = ReferenceHeightPx;
// Console output looks for window events at most this often, so that it stays cheap.
constexpr Uint64 OutputPumpMs = 10;

// Set once the window system has gone away under the window: from then on nothing of SDL is
// called again, as SDL's every call would go to the dead connection.
std::atomic<bool> windowSystemLost{false};

[[noreturn]] void OnWindowSystemLost() {
  windowSystemLost.store(true);
  EndForLostDisplay();
}

bool WindowSystemLost() {
  return windowSystemLost.load(std::memory_order_relaxed);
}

// SDL falls back to drivers that show nothing to anyone; those count as no display unless the
// user asked for one of them.
bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// Whether a Wayland display can be reached at all: one named, by a path, or by a name in the
// runtime directory. Otherwise SDL's Wayland driver would still try (the default socket, or the
// name alone) and libwayland would complain on standard error that XDG_RUNTIME_DIR is not set.
bool WaylandDisplayNamed() {
  const char* socket = std::getenv("WAYLAND_SOCKET");
  if (socket && *socket) return true;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!wayland || !*wayland) return false;
  if (*wayland == '/') return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && *runtime == '/';
}

// Without a Wayland display the drivers are tried in SDL's own order without Wayland's.
void LeaveOutWaylandWithoutDisplay() {
  if (WaylandDisplayNamed()) return;
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string_view driver = SDL_GetVideoDriver(i);
    if (driver == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += driver;
  }
  SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

// The largest 4:3 rectangle that fits the drawable, centred; the rest stays black.
SDL_Rect PictureRectOf(int drawableWidth, int drawableHeight) {
  const PixelRect rect = PictureRect(drawableWidth, drawableHeight);
  return {rect.x, rect.y, rect.width, rect.height};
}

// The program's icon on the window, for the window manager's title bar and task list.
void GiveIcon(SDL_Window* window) {
  // SDL copies the pixels; it reads them as const.
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<std::uint32_t*>(WindowIconPixels), WindowIconSize, WindowIconSize, 32,
      WindowIconSize * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!icon) return;
  SDL_SetWindowIcon(window, icon);
  SDL_FreeSurface(icon);
}

// The window's size limits: never smaller than the reference screen, on which the panel's
// letters are whole (at 400x300 "TOWER.IMG" reads "TOUER.THG"), and never larger than a
// surface can be. A window manager keeps to them; a window resized past the largest without one
// is brought back (see Present).
void LimitSize(SDL_Window* window) {
  SDL_SetWindowMinimumSize(window, ReferenceWidth, ReferenceHeight);
  int units = 0, pixels = 0;
  SDL_GetWindowSize(window, &units, nullptr);
  SDL_GetWindowSizeInPixels(window, &pixels, nullptr);
  const int density = units > 0 ? std::max(1, (pixels + units - 1) / units) : 1;
  SDL_SetWindowMaximumSize(window, LargestPictureSidePx / density, LargestPictureSidePx / density);
}

}  // namespace

struct SdlDisplay::State {
  std::string onlyDriver;  // the one driver the program allows, or none
  bool videoStarted = false;
  bool videoFailed = false;
  SDL_Window* window = nullptr;
  bool surfaceMade = false;  // the window's surface has been had once
  // For a window surface that is not 32 bits a pixel: the picture at its size on the window.
  SDL_Surface* staging = nullptr;
  int width = 0;
  int height = 0;
  bool presentPending = false;
  int xConnection = -1;  // the X11 connection's descriptor, when the window is on X11
  // Another client destroyed the window (with a parent it had given it): nothing more is shown.
  bool windowGone = false;
  Uint64 lastPumpMs = 0;
  std::string title;  // the window's
  SdlKeyTranslator keys;
  // A signal's break wakes the key wait through this pipe. On X11 the wait polls it beside the
  // connection; other drivers wait inside SDL, so a thread turns the wake into an SDL event.
  WakePipe wake;
  WakePipe stopWatching;
  std::thread wakeWatcher;

  void WatchWakes() {
    if (wakeWatcher.joinable()) return;
    wakeWatcher = std::thread([this] {
      for (;;) {
        pollfd sources[] = {{wake.ReadEnd(), POLLIN, 0}, {stopWatching.ReadEnd(), POLLIN, 0}};
        if (poll(sources, 2, -1) < 0) continue;
        if (sources[1].revents) return;
        wake.Drain();
        SDL_Event event{};
        event.type = SDL_USEREVENT;
        SDL_PushEvent(&event);
      }
    });
  }

  void StopWatching() {
    if (!wakeWatcher.joinable()) return;
    stopWatching.Wake();
    wakeWatcher.join();
  }

  bool StartVideo() {
    if (videoStarted) return true;
    if (videoFailed) return false;
    const QuietLibrary quiet;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver may run while a picture waits for its key, as with any viewer.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A desktop's compositor may stay on; the window is an ordinary one.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    RouteX11FailuresTo(OnWindowSystemLost);
    // Above the user's SDL_VIDEODRIVER too: the program asks for one driver only where the
    // others are known not to serve (another X11 attempt after a refusal).
    if (onlyDriver == "wayland" && !WaylandDisplayNamed()) {
      videoFailed = true;
      return false;
    }
    if (!onlyDriver.empty()) {
      SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, onlyDriver.c_str(), SDL_HINT_OVERRIDE);
    }
    const char* userDriver = std::getenv("SDL_VIDEODRIVER");
    const std::string_view chosen = !onlyDriver.empty() ? std::string_view(onlyDriver)
                                    : userDriver        ? userDriver
                                                        : "";
    const bool driverChosen = !chosen.empty();
    if (chosen == "x11") SkipComposeTable(true);
    if (!driverChosen && !StartX11()) LeaveOutWaylandWithoutDisplay();
    const bool started = SDL_WasInit(SDL_INIT_VIDEO) ||
                         (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0 &&
                          (driverChosen || !IsInvisibleDriver(SDL_GetCurrentVideoDriver())));
    if (!started) {
      if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      videoFailed = true;
      return false;
    }
    // X11 has a window surface of its own (shared memory); left to itself SDL would wrap
    // the window in a GL texture instead, slower to start and to present. Drivers without
    // one (Wayland) keep SDL's texture-backed surface.
    if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    // The window system's own key events tell which keys were held down as the window gained
    // the focus (see SdlKeyTranslator).
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    videoStarted = true;
    return true;
  }

  // With a display named, SDL's X11 driver alone first (SDL tries it first anyway), again after a
  // failure that may pass: a refused attempt then never falls through to drivers that would
  // not do, or that complain on the way. False leaves video to start with every driver.
  static bool StartX11() {
    if (!X11DisplayNamed()) return false;
    SkipComposeTable(true);
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    bool started = false;
    for (int attempt = 1; !started; ++attempt) {
      started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
      if (started || attempt == BusyServerAttempts || !X11DisplayMayAnswer()) break;
      SDL_Delay(static_cast<Uint32>(BusyServerWait(attempt).count()));
    }
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (!started) SkipComposeTable(false);
    return started;
  }

  // X11's input method would parse the whole compose table (thousands of lines) at start, a
  // quarter of the time to the first frame; the viewer's keys are single keys that no compose
  // sequence types. Only for X11: xkbcommon, Wayland's, refuses the empty table with a message
  // on standard error at every keyboard. A table the user chose is kept.
  static void SkipComposeTable(bool skip) {
    static const bool userTable = std::getenv("XCOMPOSEFILE") != nullptr;
    if (userTable) return;
    if (skip) {
      setenv("XCOMPOSEFILE", "/dev/null", 1);
    } else {
      unsetenv("XCOMPOSEFILE");
    }
  }

  // Expands the frame straight into the window surface, scaled sharply to the largest 4:3
  // rectangle that fits, with black bars around it.
  void Present(const FrameView& frame) {
    presentPending = false;
    if (!window || windowGone || frame.width != width || frame.height != height) return;
    // Past the largest surface SDL would overflow making one; without a window manager to
    // hold the limit, the window is brought back within it and presented when it gets there.
    int pixelWidth = 0, pixelHeight = 0;
    SDL_GetWindowSizeInPixels(window, &pixelWidth, &pixelHeight);
    if (pixelWidth > LargestPictureSidePx || pixelHeight > LargestPictureSidePx) {
      int maxWidth = 0, maxHeight = 0;
      SDL_GetWindowMaximumSize(window, &maxWidth, &maxHeight);
      SDL_SetWindowSize(window, maxWidth, maxHeight);
      return;
    }
    // The surface is in pixels, not window units: sharp on a HiDPI screen too.
    // Made the first time through a renderer (EGL) where the driver has no surface of its own.
    SDL_Surface* surface = nullptr;
    if (surfaceMade) {
      surface = SDL_GetWindowSurface(window);
    } else {
      const QuietLibrary quiet;
      surface = SDL_GetWindowSurface(window);
      surfaceMade = surface != nullptr;
    }
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const SDL_Rect picture = PictureRectOf(surface->w, surface->h);
    FillBars(surface, picture);
    if (surface->format->BytesPerPixel == 4) {
      std::array<std::uint32_t, 16> mapped;
      for (std::size_t i = 0; i < mapped.size(); ++i) {
        const std::uint32_t rgb = frame.colours[i];
        mapped[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(rgb >> 16),
                               static_cast<Uint8>(rgb >> 8), static_cast<Uint8>(rgb));
      }
      if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
      auto* origin = static_cast<std::uint8_t*>(surface->pixels) +
                     static_cast<std::size_t>(picture.y) * surface->pitch +
                     static_cast<std::size_t>(picture.x) * 4;
      ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(width),
                       static_cast<std::size_t>(height), mapped.data(), origin,
                       static_cast<std::size_t>(surface->pitch),
                       static_cast<std::size_t>(picture.w), static_cast<std::size_t>(picture.h));
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else if (PresentThroughStaging(frame, surface, picture) != 0) {
      return;
    }
    SDL_UpdateWindowSurface(window);
  }
  // A window surface of another depth: the picture scaled into a 32-bit surface of its own size,
  // then converted onto the window one to one.
  int PresentThroughStaging(const FrameView& frame, SDL_Surface* surface, SDL_Rect picture) {
    if (staging && (staging->w != picture.w || staging->h != picture.h)) {
      SDL_FreeSurface(staging);
      staging = nullptr;
    }
    if (!staging) {
      staging =
          SDL_CreateRGBSurfaceWithFormat(0, picture.w, picture.h, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!staging) return -1;
    }
    if (SDL_LockSurface(staging) != 0) return -1;
    ExpandFrameSharp(frame.indices.data(), static_cast<std::size_t>(width),
                     static_cast<std::size_t>(height), frame.colours.data(),
                     static_cast<std::uint8_t*>(staging->pixels),
                     static_cast<std::size_t>(staging->pitch), static_cast<std::size_t>(picture.w),
                     static_cast<std::size_t>(picture.h));
    SDL_UnlockSurface(staging);
    SDL_SetSurfaceBlendMode(staging, SDL_BLENDMODE_NONE);
    return SDL_BlitSurface(staging, nullptr, surface, &picture);
  }
  static void FillBars(SDL_Surface* surface, SDL_Rect picture) {
    const Uint32 black = SDL_MapRGB(surface->format, 0, 0, 0);
    const SDL_Rect bars[] = {
        {0, 0, surface->w, picture.y},
        {0, picture.y + picture.h, surface->w, surface->h - picture.y - picture.h},
        {0, picture.y, picture.x, picture.h},
        {picture.x + picture.w, picture.y, surface->w - picture.x - picture.w, picture.h},
    };
    for (const SDL_Rect& bar : bars) {
      if (bar.w > 0 && bar.h > 0) SDL_FillRect(surface, &bar, black);
    }
  }

  void ToggleFullScreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentPending = true;
  }

  // Turns one SDL event into keys, a break, or a need to present again.
  void Handle(const SDL_Event& event, InputSink& input) {
    switch (event.type) {
      case SDL_QUIT:
        input.BreakTyped();
        return;
      case SDL_SYSWMEVENT:
        // A window gone ends the program as its close button would.
        if (X11WindowDestroyed(event, window)) {
          windowGone = true;
          input.BreakTyped();
          return;
        }
        break;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
            presentPending = true;
            return;
          case SDL_WINDOWEVENT_CLOSE:
            input.BreakTyped();
            return;
          default:
            break;
        }
        break;
      default:
        break;
    }
    if (keys.Feed(event, input) == SdlKeyTranslator::Action::ToggleFullScreen && window) {
      ToggleFullScreen();
    }
  }

  // Sleeps until the window system has something or a signal's wake-up comes, and handles
  // what arrived.
  //
  // On X11 it waits on the connection itself. SDL's own wait sends a wake-up message to the
  // window over a second connection for each event it takes; when that event ends the
  // program, the window can be gone before the server reads the message, and Xlib's error
  // handler then ends the process with status 1.
  void WaitForEvents(InputSink& input) {
    if (xConnection < 0) {
      WatchWakes();
      SDL_Event event;
      if (SDL_WaitEvent(&event)) Handle(event, input);
      HandleQueued(input);
      return;
    }
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
      pollfd sources[] = {{xConnection, POLLIN, 0}, {wake.ReadEnd(), POLLIN, 0}};
      poll(sources, 2, -1);
      if (sources[1].revents) wake.Drain();
      SDL_PumpEvents();
    }
    HandleQueued(input);
  }

  // Handles every event already queued, without waiting.
  void HandleQueued(InputSink& input) {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      Handle(event, input);
    }
    keys.Flush(input);
  }
};

SdlDisplay::SdlDisplay(const char* onlyDriver) : state_(std::make_unique<State>()) {
  if (onlyDriver) state_->onlyDriver = onlyDriver;
}

SdlDisplay::~SdlDisplay() {
  state_->StopWatching();
  CloseScreen();
  if (state_->videoStarted && !WindowSystemLost()) SDL_Quit();
}

bool SdlDisplay::CanShowScreen() {
  return !WindowSystemLost() && state_->StartVideo();
}

bool SdlDisplay::OpenScreen(int width, int height) {
  State& s = *state_;
  if (WindowSystemLost() || !s.StartVideo()) return false;
  if (!s.window) {
    SDL_Rect usable{0, 0, ReferenceWidth, ReferenceHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = DefaultWindowScale(usable.w, usable.h);
    s.title = ProgramTitle;
    const QuietLibrary quiet;
    s.window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                ReferenceWidth * scale, ReferenceHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) return false;
    LimitSize(s.window);
    GiveIcon(s.window);
    s.xConnection = X11ConnectionOf(s.window);
    SDL_StartTextInput();
  }
  s.width = width;
  s.height = height;
  return true;
}

void SdlDisplay::CloseScreen() {
  State& s = *state_;
  // A lost window went with its connection; only its traces here are dropped.
  if (s.staging && !WindowSystemLost()) SDL_FreeSurface(s.staging);
  if (s.window && !WindowSystemLost()) {
    // A window another client destroyed is taken for hidden first (X11WindowDestroyed).
    if (s.windowGone) SDL_PumpEvents();
    SDL_StopTextInput();
    SDL_DestroyWindow(s.window);
  }
  s.staging = nullptr;
  s.window = nullptr;
  s.surfaceMade = false;
  s.xConnection = -1;
  s.windowGone = false;
  s.width = 0;
  s.height = 0;
  s.keys.Reset();
}

void SdlDisplay::SetTitle(std::string_view title) {
  State& s = *state_;
  // Only a change goes to the window system: every key wait titles the screen.
  if (!s.window || s.title == title || WindowSystemLost()) return;
  s.title = title;
  SDL_SetWindowTitle(s.window, s.title.c_str());
}

void SdlDisplay::Present(const FrameView& frame) {
  if (!WindowSystemLost()) state_->Present(frame);
}

void SdlDisplay::WaitInput(const FrameView& frame, InputSink& input) {
  State& s = *state_;
  // Nothing more can be typed at a lost window: the wait ends as its close button would.
  if (WindowSystemLost() || s.windowGone) {
    input.BreakTyped();
    return;
  }
  s.WaitForEvents(input);
  if (s.presentPending) s.Present(frame);
}

void SdlDisplay::PollInput(InputSink& input) {
  State& s = *state_;
  if (!s.videoStarted) return;
  if (WindowSystemLost()) {
    input.BreakTyped();
    return;
  }
  const Uint64 now = SDL_GetTicks64();
  if (now - s.lastPumpMs >= OutputPumpMs) {
    s.lastPumpMs = now;
    SDL_PumpEvents();
  }
  // Keys typed meanwhile go to the keyboard; none is lost.
  s.HandleQueued(input);
}

void SdlDisplay::WakeFromSignal() {
  state_->wake.Wake();
}
