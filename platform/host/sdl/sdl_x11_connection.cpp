#include "platform/host/sdl/sdl_x11_connection.h"

#include "platform/host/busy_server.h"
#include "platform/host/sdl/host_key_event.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

#if defined(SDL_VIDEO_DRIVER_X11)
namespace {

void (*lostTo)() = nullptr;
// The window that another client's doing destroyed, if any: what is still asked about it on the
// way out (its destruction, the input focus) is refused, harmlessly.
std::atomic<XID> goneWindow{0};

int OnIoError(Display*) {
  lostTo();
  return 0;  // never reached: Xlib would end the process
}

// Only errors whose resource is the noted window are swallowed; before any window is noted, every
// error counts as a failure.
int OnProtocolError(Display*, XErrorEvent* error) {
  const XID gone = goneWindow.load();
  if (gone != 0 && error->resourceid == gone) return 0;
  lostTo();
  return 0;
}

}  // namespace
#endif

int X11ConnectionOf(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo system;
  // SDL reads this version to know the layout of the struct, and fails the query if it is not
  // filled in.
  SDL_VERSION(&system.version);
  if (SDL_GetWindowWMInfo(window, &system) && system.subsystem == SDL_SYSWM_X11) {
    return XConnectionNumber(system.info.x11.display);
  }
#else
  (void)window;
#endif
  return -1;
}

void RouteX11FailuresTo(void (*lost)()) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // Stored before the handlers are installed, since they call it without a null check.
  lostTo = lost;
  XSetIOErrorHandler(OnIoError);
  XSetErrorHandler(OnProtocolError);
#else
  (void)lost;
#endif
}

bool X11WindowDestroyed(const SDL_Event& event, SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  if (!window || event.type != SDL_SYSWMEVENT || !event.syswm.msg ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return false;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return false;
  SDL_SysWMinfo system;
  SDL_VERSION(&system.version);
  if (!SDL_GetWindowWMInfo(window, &system) || system.subsystem != SDL_SYSWM_X11 ||
      system.info.x11.window != x.xdestroywindow.window) {
    return false;
  }
  goneWindow.store(x.xdestroywindow.window);
  // Destroyed with a parent, the window was never unmapped itself, so the server sent it no
  // UnmapNotify: SDL still takes it for shown, and destroying it would hide it first and wait
  // for an UnmapNotify that never comes (whenever its map state, read back from a refused
  // request, says mapped). The notice is given here, for SDL's next pump to take it as hidden.
  XEvent unmap{};
  unmap.xunmap.type = UnmapNotify;
  unmap.xunmap.display = system.info.x11.display;
  unmap.xunmap.event = x.xdestroywindow.window;
  unmap.xunmap.window = x.xdestroywindow.window;
  XPutBackEvent(system.info.x11.display, &unmap);
  return true;
#else
  (void)event;
  (void)window;
  return false;
#endif
}

bool X11DisplayNamed() {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* name = std::getenv("DISPLAY");
  return name && *name;
#else
  return false;
#endif
}

bool X11DisplayMayAnswer() {
#if defined(SDL_VIDEO_DRIVER_X11)
  errno = 0;
  if (Display* display = XOpenDisplay(nullptr)) {
    XCloseDisplay(display);
    return true;
  }
  return ConnectFailurePasses(errno);
#else
  return false;
#endif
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
        // One bit for each key, lowest bit first: code 38 is bit 6 of byte 4.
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
