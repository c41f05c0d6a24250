// The connection to the X server and what the window needs of it, made on a platform thread
// while the program starts: the server's round trips then overlap the program's own work.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/host/x11/x11_keyboard.h"
#include "platform/host/x11/x11_link.h"
#include "platform/host/x11/x11_shm_image.h"

struct X11Atoms {
  xcb_atom_t protocols = 0;     // WM_PROTOCOLS
  xcb_atom_t deleteWindow = 0;  // WM_DELETE_WINDOW
  xcb_atom_t netName = 0;       // _NET_WM_NAME
  xcb_atom_t utf8 = 0;          // UTF8_STRING
  xcb_atom_t netState = 0;      // _NET_WM_STATE
  xcb_atom_t netFullScreen = 0;
  xcb_atom_t netSupported = 0;
  xcb_atom_t netWorkArea = 0;
  xcb_atom_t netPid = 0;
  xcb_atom_t netIcon = 0;
};

// Everything the display needs, ready before the screen opens.
struct X11Session {
  X11Session() = default;
  X11Session(const X11Session&) = delete;
  X11Session& operator=(const X11Session&) = delete;
  ~X11Session();

  xcb_connection_t* connection = nullptr;
  xcb_screen_t* screen = nullptr;
  X11Atoms atoms;
  std::uint8_t shmFirstEvent = 0;
  std::uint8_t shmFirstError = 0;
  // Whether the server maps the ring (a local server with MIT-SHM 1.2); else frames go in the
  // requests, at most this many bytes of pixels each.
  bool shares = false;
  std::size_t largestPut = 0;
  // The part of the screen that windows may take (the work area), for the default size.
  int usableX = 0;
  int usableY = 0;
  int usableWidth = 0;
  int usableHeight = 0;
  X11Keyboard keyboard;
  // A window made but not mapped yet, of the default size, and the shared memory's slots.
  xcb_window_t window = 0;
  int windowX = 0;
  int windowY = 0;
  int windowWidth = 0;
  int windowHeight = 0;
  xcb_gcontext_t gc = 0;
  ShmImage ring;

  // Makes a window of the given size, unmapped, with what the window manager needs to know;
  // centred on the usable area. It is named only as it is mapped, so that nothing finds it by
  // its name before it can be seen.
  void MakeWindow(int width, int height);
  // Titles the window (WM_NAME, and _NET_WM_NAME in UTF-8).
  void NameWindow(std::string_view title);
  // Reads the keyboard's mapping and modifiers again (they changed).
  void ReadKeyboard();
};

// Connects on a thread of its own; Wait() gives the session, or null when the server cannot
// serve this display (none, or pixels other than 32-bit RGB).
class X11Startup {
 public:
  X11Startup();
  ~X11Startup();
  X11Startup(const X11Startup&) = delete;
  X11Startup& operator=(const X11Startup&) = delete;

  std::unique_ptr<X11Session> Wait();

 private:
  std::future<std::unique_ptr<X11Session>> result_;
  std::thread thread_;
  bool taken_ = false;
  bool connectInline_ = false;
};
