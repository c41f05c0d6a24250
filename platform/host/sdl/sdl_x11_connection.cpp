#include "platform/host/sdl/sdl_x11_connection.h"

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
