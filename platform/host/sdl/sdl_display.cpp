#include "platform/host/sdl/sdl_display.h"

#include <SDL.h>
#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/host/frame_presentation.h"
#include "platform/host/sdl/sdl_keys.h"
#include "platform/host/sdl/sdl_x11_connection.h"

namespace {

constexpr int ReferenceWidth = 640;
constexpr int ReferenceHeight = 480;  // both modes are shown at 4:3
// How long a key wait sleeps at most before its caller looks for a signal's break.
constexpr int BreakPollMs = 50;
// Console output looks for window events at most this often, so that it stays cheap.
constexpr Uint64 OutputPumpMs = 10;

// SDL falls back to drivers that show nothing to anyone; those count as no display unless the
// user asked for one of them.
bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// The largest 4:3 rectangle that fits the drawable, centred; the rest stays black.
SDL_Rect PictureRect(int drawableWidth, int drawableHeight) {
  int width = drawableWidth;
  int height = drawableWidth * ReferenceHeight / ReferenceWidth;
  if (height > drawableHeight) {
    height = drawableHeight;
    width = drawableHeight * ReferenceWidth / ReferenceHeight;
  }
  return {(drawableWidth - width) / 2, (drawableHeight - height) / 2, width, height};
}

}  // namespace

struct SdlDisplay::State {
  bool videoStarted = false;
  bool videoFailed = false;
  SDL_Window* window = nullptr;
  // For a window surface that is not 32 bits a pixel: the frame at its own size, blitted.
  SDL_Surface* staging = nullptr;
  int width = 0;
  int height = 0;
  bool presentPending = false;
  int xConnection = -1;  // the X11 connection's descriptor, when the window is on X11
  Uint64 lastPumpMs = 0;
  SdlKeyTranslator keys;

  bool StartVideo() {
    if (videoStarted) return true;
    if (videoFailed) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The screen saver may run while a picture waits for its key, as with any viewer.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // A desktop's compositor may stay on; the window is an ordinary one.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    // X11's input method would parse the whole compose table (thousands of lines) at start,
    // a quarter of the time to the first frame; the viewer's keys are single keys that no
    // compose sequence types. A table the user chose is kept.
    if (!std::getenv("XCOMPOSEFILE")) setenv("XCOMPOSEFILE", "/dev/null", 0);
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 ||
        ((!chosen || !*chosen) && IsInvisibleDriver(SDL_GetCurrentVideoDriver()))) {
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

  // Expands the frame straight into the window surface, scaled by nearest neighbour to the
  // largest 4:3 rectangle that fits, with black bars around it.
  void Present(const FrameView& frame) {
    presentPending = false;
    if (!window || frame.width != width || frame.height != height) return;
    // The surface is in pixels, not window units: sharp on a HiDPI screen too.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface || surface->w <= 0 || surface->h <= 0) return;
    const SDL_Rect picture = PictureRect(surface->w, surface->h);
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
      ExpandFrameScaled(frame.indices.data(), static_cast<std::size_t>(width),
                        static_cast<std::size_t>(height), mapped.data(), origin,
                        static_cast<std::size_t>(surface->pitch),
                        static_cast<std::size_t>(picture.w), static_cast<std::size_t>(picture.h));
      if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    } else if (PresentThroughStaging(frame, surface, picture) != 0) {
      return;
    }
    SDL_UpdateWindowSurface(window);
  }

  int PresentThroughStaging(const FrameView& frame, SDL_Surface* surface, SDL_Rect picture) {
    if (!staging) {
      staging = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_XRGB8888);
      if (!staging) return -1;
    }
    if (SDL_LockSurface(staging) != 0) return -1;
    ExpandFrameToColours(frame.indices.data(), static_cast<std::size_t>(width),
                         static_cast<std::size_t>(height), frame.colours.data(),
                         static_cast<std::uint8_t*>(staging->pixels),
                         static_cast<std::size_t>(staging->pitch));
    SDL_UnlockSurface(staging);
    SDL_SetSurfaceBlendMode(staging, SDL_BLENDMODE_NONE);
    return SDL_BlitScaled(staging, nullptr, surface, &picture);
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

  // Sleeps until the window system has something, or a signal or the break poll's timeout
  // comes, and handles what arrived.
  //
  // On X11 it waits on the connection itself. SDL's own wait sends a wake-up message to the
  // window over a second connection for each event it takes; when that event ends the
  // program, the window can be gone before the server reads the message, and Xlib's error
  // handler then ends the process with status 1.
  void WaitForEvents(InputSink& input) {
    if (xConnection < 0) {
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, BreakPollMs)) Handle(event, input);
      HandleQueued(input);
      return;
    }
    SDL_PumpEvents();
    if (SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 0) {
      pollfd connection{xConnection, POLLIN, 0};
      poll(&connection, 1, BreakPollMs);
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
  }
};

SdlDisplay::SdlDisplay() : state_(std::make_unique<State>()) {}

SdlDisplay::~SdlDisplay() {
  CloseScreen();
  if (state_->videoStarted) SDL_Quit();
}

bool SdlDisplay::CanShowScreen() {
  return state_->StartVideo();
}

bool SdlDisplay::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!s.StartVideo()) return false;
  if (!s.window) {
    SDL_Rect usable{0, 0, ReferenceWidth, ReferenceHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / ReferenceWidth, usable.h / ReferenceHeight));
    s.window = SDL_CreateWindow("TARVENOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                ReferenceWidth * scale, ReferenceHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) return false;
    s.xConnection = X11ConnectionOf(s.window);
    SDL_StartTextInput();
  }
  if (s.staging && (s.width != width || s.height != height)) {
    SDL_FreeSurface(s.staging);
    s.staging = nullptr;
  }
  s.width = width;
  s.height = height;
  return true;
}

void SdlDisplay::CloseScreen() {
  State& s = *state_;
  if (s.staging) SDL_FreeSurface(s.staging);
  if (s.window) {
    SDL_StopTextInput();
    SDL_DestroyWindow(s.window);
  }
  s.staging = nullptr;
  s.window = nullptr;
  s.xConnection = -1;
  s.width = 0;
  s.height = 0;
  s.keys.Reset();
}

void SdlDisplay::Present(const FrameView& frame) {
  state_->Present(frame);
}

void SdlDisplay::WaitInput(const FrameView& frame, InputSink& input) {
  State& s = *state_;
  s.WaitForEvents(input);
  if (s.presentPending) s.Present(frame);
}

void SdlDisplay::PollInput(InputSink& input) {
  State& s = *state_;
  if (!s.videoStarted) return;
  const Uint64 now = SDL_GetTicks64();
  if (now - s.lastPumpMs >= OutputPumpMs) {
    s.lastPumpMs = now;
    SDL_PumpEvents();
  }
  // Keys typed meanwhile go to the keyboard; none is lost.
  s.HandleQueued(input);
}
