#include "platform/sdl_display.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/frame_colours.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/sdl_keys.h"

namespace {

constexpr int ReferenceWidth = 640;
constexpr int ReferenceHeight = 480;  // both modes are shown at 4:3
// How long a key wait sleeps at most before it looks for a signal's break.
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
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0;
  int height = 0;
  bool breakPending = false;
  bool presentPending = false;
  Uint64 lastPumpMs = 0;
  SdlKeyBuffer keys;

  bool StartVideo() {
    if (videoStarted) return true;
    if (videoFailed) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Without this the software renderer on X11 goes through a GL texture: slower to start
    // and to present.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A desktop's compositor may stay on; the window is an ordinary one.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 ||
        ((!chosen || !*chosen) && IsInvisibleDriver(SDL_GetCurrentVideoDriver()))) {
      if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      videoFailed = true;
      return false;
    }
    videoStarted = true;
    return true;
  }

  void Present(const FrameView& frame) {
    presentPending = false;
    if (!texture || frame.width != width || frame.height != height) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    ExpandFrameToColours(frame.indices.data(), static_cast<std::size_t>(width),
                         static_cast<std::size_t>(height), frame.colours.data(),
                         static_cast<std::uint8_t*>(pixels), static_cast<std::size_t>(pitch));
    SDL_UnlockTexture(texture);
    int drawableWidth = 0;
    int drawableHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &drawableWidth, &drawableHeight) != 0) return;
    const SDL_Rect picture = PictureRect(drawableWidth, drawableHeight);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    if (picture.w != drawableWidth || picture.h != drawableHeight) SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &picture);
    SDL_RenderPresent(renderer);
  }

  void ToggleFullScreen() {
    const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    presentPending = true;
  }

  // Turns one SDL event into keys, a break, or a need to present again.
  void Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        breakPending = true;
        return;
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_RESTORED:
            presentPending = true;
            return;
          case SDL_WINDOWEVENT_CLOSE:
            breakPending = true;
            return;
          default:
            break;
        }
        break;
      default:
        break;
    }
    switch (keys.Feed(event)) {
      case SdlKeyBuffer::Action::Break:
        breakPending = true;
        return;
      case SdlKeyBuffer::Action::ToggleFullScreen:
        if (window) ToggleFullScreen();
        return;
      case SdlKeyBuffer::Action::None:
        return;
    }
  }

  // Handles every event already queued, without waiting.
  void HandleQueued() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
      Handle(event);
    }
  }
};

SdlDisplay::SdlDisplay() : state_(std::make_unique<State>()) {}

SdlDisplay::~SdlDisplay() {
  CloseScreen();
  if (state_->videoStarted) SDL_Quit();
}

std::int16_t SdlDisplay::DetectAdapter() {
  return state_->StartVideo() ? DriverVga : NoAdapter;
}

bool SdlDisplay::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!s.StartVideo()) return false;
  if (s.window && s.width == width && s.height == height) return true;
  if (!s.window) {
    SDL_Rect usable{0, 0, ReferenceWidth, ReferenceHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    const int scale = std::max(1, std::min(usable.w / ReferenceWidth, usable.h / ReferenceHeight));
    s.window = SDL_CreateWindow("TARVENOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                ReferenceWidth * scale, ReferenceHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) return false;
    // The software renderer: a frame is presented only at key waits, and it starts at once,
    // where a GL context costs tens of milliseconds.
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
    if (!s.renderer) s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (!s.renderer) {
      CloseScreen();
      return false;
    }
    SDL_StartTextInput();
  }
  if (s.texture) SDL_DestroyTexture(s.texture);
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
  if (!s.texture) {
    CloseScreen();
    return false;
  }
  SDL_SetTextureScaleMode(s.texture, SDL_ScaleModeNearest);
  s.width = width;
  s.height = height;
  return true;
}

void SdlDisplay::CloseScreen() {
  State& s = *state_;
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) {
    SDL_StopTextInput();
    SDL_DestroyWindow(s.window);
  }
  s.texture = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
  s.width = 0;
  s.height = 0;
  s.keys.Clear();
}

InputEvent SdlDisplay::WaitInput(const FrameView& frame) {
  State& s = *state_;
  s.HandleQueued();
  s.Present(frame);
  for (;;) {
    if (std::exchange(s.breakPending, false) || TakeRequestedBreak()) {
      return InputEvent{InputEvent::Kind::Break, {}};
    }
    if (!s.keys.Empty()) return InputEvent{InputEvent::Kind::Key, s.keys.Pop()};
    SDL_Event event;
    // A timeout, so that a signal's break is seen while the window is idle.
    if (SDL_WaitEventTimeout(&event, BreakPollMs)) {
      s.Handle(event);
      s.HandleQueued();
    }
    if (s.presentPending) s.Present(frame);
  }
}

bool SdlDisplay::TakeBreak() {
  State& s = *state_;
  if (!s.videoStarted) return false;
  const Uint64 now = SDL_GetTicks64();
  if (now - s.lastPumpMs >= OutputPumpMs) {
    s.lastPumpMs = now;
    SDL_PumpEvents();
  }
  // Keys typed meanwhile go to the buffer; none is lost.
  s.HandleQueued();
  return std::exchange(s.breakPending, false);
}
