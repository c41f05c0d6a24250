// The X11 connection under an SDL window, kept apart because Xlib's names (Display, None)
// clash with this program's.
#pragma once

struct SDL_Window;

// The descriptor of the X11 connection that `window` is on, or -1 when it is not on X11.
int X11ConnectionOf(SDL_Window* window);
