#include "platform/host/sdl/sdl_x11_connection.h"

#include "platform/host/sdl/host_key_event.h"

#include <SDL.h>
#include <SDL_syswm.h>

int X11ConnectionOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
    return XConnectionNumber(system.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

HostKeyEvent HostKeyEventOf(const SDL_Event& event) {
  HostKeyEvent host;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return host;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  switch (x.type) {
    case KeyPress:
    case KeyRelease:
      host.kind = x.type == KeyPress ? HostKeyEvent::Kind::Pressed : HostKeyEvent::Kind::Released;
      host.code = static_cast<std::uint8_t>(x.xkey.keycode);
      break;
    case KeymapNotify:
      // X11 key codes start at 8; the vector counts from 0 all the same.
      host.kind = HostKeyEvent::Kind::HeldAtFocus;
      for (int code = 8; code < 256; ++code) {
        if (x.xkeymap.key_vector[code / 8] & (1 << (code % 8))) host.held.set(code);
      }
      break;
    default:
      break;
  }
#else
  (void)event;
#endif
  return host;
}
