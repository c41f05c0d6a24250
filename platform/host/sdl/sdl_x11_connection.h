// The X11 connection under an SDL window, kept apart because Xlib's names (Display, None)
// clash with this program's.
#pragma once

struct SDL_Window;
union SDL_Event;

// The descriptor of the X11 connection that `window` is on, or -1 when it is not on X11.
int X11ConnectionOf(SDL_Window* window);

// Hands X's failures to `lost`, which must not return, instead of Xlib's own handlers, which
// print a message and end the process with status 1: a broken connection (the server ended, or
// another client killed this one), and a request refused (another client destroyed the
// window: BadWindow). Errors SDL expects it catches with handlers of its own first. For every X
// connection of the process, SDL's second one among them; to be set before SDL opens any.
void RouteX11FailuresTo(void (*lost)());

// Whether `event` tells that the X11 window under `window` was destroyed by another client
// (directly, or with a parent it had given the window); from then on, X's refusals of requests
// about that window are no failure, and SDL's next pump takes the window for hidden, so that
// destroying it waits for nothing.
bool X11WindowDestroyed(const SDL_Event& event, SDL_Window* window);

// Whether DISPLAY names an X display.
bool X11DisplayNamed();

// After a failed start on X11: whether the display named by DISPLAY may answer a new attempt,
// that is it answers now, or the connection failed in a way that passes (EAGAIN, as a loaded
// server that refuses new clients for a moment gives, or EINTR).
bool X11DisplayMayAnswer();
