#include "platform/sdl_display.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string_view>
#include <utility>

#include "platform/frame_colours.h"
#include "platform/graphics.h"

namespace {

constexpr int ReferenceWidth = 640;
constexpr int ReferenceHeight = 480;  // both modes are shown at 4:3

// SDL falls back to drivers that show nothing to anyone; those count as no display unless the
// user asked for one of them.
bool IsInvisibleDriver(std::string_view driver) {
  return driver == "offscreen" || driver == "dummy";
}

// The BIOS scan code of a key on a PC keyboard, by its place (SDL scancode).
std::uint8_t PcScanCode(SDL_Scancode code) {
  switch (code) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_1: return 2;
    case SDL_SCANCODE_2: return 3;
    case SDL_SCANCODE_3: return 4;
    case SDL_SCANCODE_4: return 5;
    case SDL_SCANCODE_5: return 6;
    case SDL_SCANCODE_6: return 7;
    case SDL_SCANCODE_7: return 8;
    case SDL_SCANCODE_8: return 9;
    case SDL_SCANCODE_9: return 10;
    case SDL_SCANCODE_0: return 11;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_Q: return 16;
    case SDL_SCANCODE_W: return 17;
    case SDL_SCANCODE_E: return 18;
    case SDL_SCANCODE_R: return 19;
    case SDL_SCANCODE_T: return 20;
    case SDL_SCANCODE_Y: return 21;
    case SDL_SCANCODE_U: return 22;
    case SDL_SCANCODE_I: return 23;
    case SDL_SCANCODE_O: return 24;
    case SDL_SCANCODE_P: return 25;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_KP_ENTER: return 28;
    case SDL_SCANCODE_A: return 30;
    case SDL_SCANCODE_S: return 31;
    case SDL_SCANCODE_D: return 32;
    case SDL_SCANCODE_F: return 33;
    case SDL_SCANCODE_G: return 34;
    case SDL_SCANCODE_H: return 35;
    case SDL_SCANCODE_J: return 36;
    case SDL_SCANCODE_K: return 37;
    case SDL_SCANCODE_L: return 38;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_Z: return 44;
    case SDL_SCANCODE_X: return 45;
    case SDL_SCANCODE_C: return 46;
    case SDL_SCANCODE_V: return 47;
    case SDL_SCANCODE_B: return 48;
    case SDL_SCANCODE_N: return 49;
    case SDL_SCANCODE_M: return 50;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_F1: return 59;
    case SDL_SCANCODE_F2: return 60;
    case SDL_SCANCODE_F3: return 61;
    case SDL_SCANCODE_F4: return 62;
    case SDL_SCANCODE_F5: return 63;
    case SDL_SCANCODE_F6: return 64;
    case SDL_SCANCODE_F7: return 65;
    case SDL_SCANCODE_F8: return 66;
    case SDL_SCANCODE_F9: return 67;
    case SDL_SCANCODE_F10: return 68;
    case SDL_SCANCODE_KP_7: case SDL_SCANCODE_HOME: return 71;
    case SDL_SCANCODE_KP_8: case SDL_SCANCODE_UP: return 72;
    case SDL_SCANCODE_KP_9: case SDL_SCANCODE_PAGEUP: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_4: case SDL_SCANCODE_LEFT: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: case SDL_SCANCODE_RIGHT: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_1: case SDL_SCANCODE_END: return 79;
    case SDL_SCANCODE_KP_2: case SDL_SCANCODE_DOWN: return 80;
    case SDL_SCANCODE_KP_3: case SDL_SCANCODE_PAGEDOWN: return 81;
    case SDL_SCANCODE_KP_0: case SDL_SCANCODE_INSERT: return 82;
    case SDL_SCANCODE_KP_PERIOD: case SDL_SCANCODE_DELETE: return 83;
    case SDL_SCANCODE_F11: return 133;
    case SDL_SCANCODE_F12: return 134;
    default: return 0;
  }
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
  std::deque<BiosKey> keys;

  bool StartVideo() {
    if (videoStarted) return true;
    if (videoFailed) return false;
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0 ||
        (!chosen && IsInvisibleDriver(SDL_GetCurrentVideoDriver()))) {
      if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
      videoFailed = true;
      return false;
    }
    videoStarted = true;
    return true;
  }

  void Present(const FrameView& frame) {
    if (!texture || frame.width != width || frame.height != height) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < height; ++y) {
      ExpandToColours(frame.indices.data() + static_cast<std::size_t>(y) * width,
                      static_cast<std::size_t>(width), frame.colours.data(),
                      reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(pixels) +
                                                       static_cast<std::size_t>(y) * pitch));
    }
    SDL_UnlockTexture(texture);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }

  // Turns one SDL event into keys, a break, or a need to present again.
  void Handle(const SDL_Event& event, const FrameView& frame) {
    switch (event.type) {
      case SDL_QUIT:
        breakPending = true;
        return;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          Present(frame);
        } else if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
          breakPending = true;
        }
        return;
      case SDL_KEYDOWN:
        HandleKey(event.key);
        return;
      case SDL_TEXTINPUT:
        HandleText(event.text.text);
        return;
      default:
        return;
    }
  }

  void HandleKey(const SDL_KeyboardEvent& key) {
    const SDL_Keymod mod = static_cast<SDL_Keymod>(key.keysym.mod);
    const SDL_Scancode code = key.keysym.scancode;
    // Typed-ahead repeats wait in the queue only while it is short, as in the BIOS buffer.
    if (key.repeat && keys.size() >= 1) return;
    if ((mod & KMOD_ALT) && (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER)) {
      const bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      return;
    }
    if ((mod & KMOD_CTRL) && (code == SDL_SCANCODE_C || code == SDL_SCANCODE_PAUSE)) {
      breakPending = true;
      return;
    }
    const std::uint8_t scan = PcScanCode(code);
    if (scan == 0) return;
    if (mod & KMOD_ALT) {
      keys.push_back({0, scan});
    } else if (mod & KMOD_CTRL) {
      const SDL_Keycode sym = key.keysym.sym;
      if (sym >= SDLK_a && sym <= SDLK_z) keys.push_back({static_cast<std::uint8_t>(sym - SDLK_a + 1), scan});
    } else if (code == SDL_SCANCODE_RETURN || code == SDL_SCANCODE_KP_ENTER) {
      keys.push_back({13, 28});
    } else if (code == SDL_SCANCODE_ESCAPE) {
      keys.push_back({27, 1});
    } else if (code == SDL_SCANCODE_BACKSPACE) {
      keys.push_back({8, 14});
    } else if (code == SDL_SCANCODE_TAB) {
      keys.push_back({9, 15});
    } else if ((code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12) ||
               (code >= SDL_SCANCODE_INSERT && code <= SDL_SCANCODE_UP) ||
               ((code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_PERIOD) &&
                !(SDL_GetModState() & KMOD_NUM))) {
      keys.push_back({0, scan});
    }
    // Printable characters arrive as text input, with Shift and Caps Lock applied.
    lastScan = scan;
  }

  void HandleText(const char* text) {
    for (const char* c = text; *c; ++c) {
      const auto byte = static_cast<unsigned char>(*c);
      if (byte >= 32 && byte < 127) keys.push_back({byte, lastScan});
    }
  }

  std::uint8_t lastScan = 0;
};

SdlDisplay::SdlDisplay() : state_(std::make_unique<State>()) {}

SdlDisplay::~SdlDisplay() {
  CloseScreen();
  if (state_->videoStarted) SDL_Quit();
}

std::int16_t SdlDisplay::DetectAdapter() { return state_->StartVideo() ? DriverVga : NoAdapter; }

bool SdlDisplay::OpenScreen(int width, int height) {
  State& s = *state_;
  if (!s.StartVideo()) return false;
  if (s.window && s.width == width && s.height == height) return true;
  if (!s.window) {
    SDL_Rect usable{0, 0, ReferenceWidth, ReferenceHeight};
    SDL_GetDisplayUsableBounds(0, &usable);
    int scale = std::max(1, std::min(usable.w / ReferenceWidth, usable.h / ReferenceHeight));
    s.window = SDL_CreateWindow("TARVENOX", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                ReferenceWidth * scale, ReferenceHeight * scale,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!s.window) return false;
    s.renderer = SDL_CreateRenderer(s.window, -1, 0);
    if (!s.renderer) {
      CloseScreen();
      return false;
    }
    SDL_RenderSetLogicalSize(s.renderer, ReferenceWidth, ReferenceHeight);
    SDL_StartTextInput();
  }
  if (s.texture) SDL_DestroyTexture(s.texture);
  s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                width, height);
  if (!s.texture) {
    CloseScreen();
    return false;
  }
  s.width = width;
  s.height = height;
  return true;
}

void SdlDisplay::CloseScreen() {
  State& s = *state_;
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s.texture = nullptr;
  s.renderer = nullptr;
  s.window = nullptr;
  s.keys.clear();
}

InputEvent SdlDisplay::WaitInput(const FrameView& frame) {
  State& s = *state_;
  s.Present(frame);
  for (;;) {
    if (s.breakPending) {
      s.breakPending = false;
      return InputEvent{InputEvent::Kind::Break, {}};
    }
    if (!s.keys.empty()) {
      BiosKey key = s.keys.front();
      s.keys.pop_front();
      return InputEvent{InputEvent::Kind::Key, key};
    }
    SDL_Event event;
    // A timeout, so that a signal's break is seen while the window is idle.
    if (SDL_WaitEventTimeout(&event, 50)) {
      s.Handle(event, frame);
    } else if (TakeBreak()) {
      return InputEvent{InputEvent::Kind::Break, {}};
    }
  }
}

bool SdlDisplay::TakeBreak() {
  State& s = *state_;
  if (!s.videoStarted) return false;
  SDL_Event event;
  while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) > 0) s.breakPending = true;
  return std::exchange(s.breakPending, false);
}
