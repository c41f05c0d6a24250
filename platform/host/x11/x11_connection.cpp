#include "platform/host/x11/x11_connection.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/shm.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/host/busy_server.h"
#include "platform/host/display.h"
#include "platform/host/picture_rect.h"
#include "platform/host/window_icon.h"
#include "platform/host/x11/x11_replies.h"
#include "platform/host/x11/x11_reply.h"
#include "platform/host/x11/x11_setup.h"
#include "platform/host/x11/x11_xkb.h"

namespace {

// WM_CLASS: the instance name, then the class name, each ending in a zero byte.
constexpr char WindowClass[] = "tarvenox\0Tarvenox";

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

struct AtomName {
  xcb_atom_t X11Atoms::*field;
  std::string_view name;
};

constexpr std::array<AtomName, 10> AtomNames{{
    {&X11Atoms::protocols, "WM_PROTOCOLS"},
    {&X11Atoms::deleteWindow, "WM_DELETE_WINDOW"},
    {&X11Atoms::netName, "_NET_WM_NAME"},
    {&X11Atoms::utf8, "UTF8_STRING"},
    {&X11Atoms::netState, "_NET_WM_STATE"},
    {&X11Atoms::netFullScreen, "_NET_WM_STATE_FULLSCREEN"},
    {&X11Atoms::netSupported, "_NET_SUPPORTED"},
    {&X11Atoms::netWorkArea, "_NET_WORKAREA"},
    {&X11Atoms::netPid, "_NET_WM_PID"},
    {&X11Atoms::netIcon, "_NET_WM_ICON"},
}};

bool IsLocalSocket(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  return getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
         address.ss_family == AF_UNIX;
}

// xcb_connect, with what libxcb writes to the standard error kept from it: the reason a server
// gives for refusing the connection ("Authorization required ..."), which libxcb writes there
// itself. Whether the server refused. Anything else written there meanwhile (by another thread)
// goes on to it once the connection stands.
xcb_connection_t* ConnectQuietly(int* screenNumber, bool* refused) {
  *refused = false;
  int pipeEnds[2];
  const int standardError = dup(STDERR_FILENO);
  if (standardError < 0 || pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    if (standardError >= 0) close(standardError);
    return xcb_connect(nullptr, screenNumber);
  }
  dup2(pipeEnds[1], STDERR_FILENO);
  errno = 0;
  xcb_connection_t* connection = xcb_connect(nullptr, screenNumber);
  const int connectErrno = errno;
  dup2(standardError, STDERR_FILENO);
  close(standardError);
  close(pipeEnds[1]);
  const bool failed = xcb_connection_has_error(connection) != 0;
  char text[4096];
  for (ssize_t got; (got = read(pipeEnds[0], text, sizeof text)) > 0;) {
    if (failed) {
      *refused = true;
    } else if (write(STDERR_FILENO, text, static_cast<std::size_t>(got)) < 0) {
      break;
    }
  }
  close(pipeEnds[0]);
  errno = connectErrno;
  return connection;
}

std::unique_ptr<X11Session> Connect() {
  auto session = std::make_unique<X11Session>();
  int screenNumber = 0;
  // A refusal asked again would be printed again: only failures that pass are tried again.
  for (int attempt = 1;; ++attempt) {
    bool refused = false;
    session->connection = ConnectQuietly(&screenNumber, &refused);
    const bool passing = ConnectFailurePasses(errno) && !refused;
    if (!xcb_connection_has_error(session->connection) || !passing ||
        attempt == BusyServerAttempts) {
      break;
    }
    xcb_disconnect(session->connection);
    session->connection = nullptr;
    std::this_thread::sleep_for(BusyServerWait(attempt));
  }
  xcb_connection_t* c = session->connection;
  if (xcb_connection_has_error(c)) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(c);
  session->screen = const_cast<xcb_screen_t*>(UsableScreen(SetupBytes(setup), screenNumber));
  if (!session->screen) return nullptr;
  const xcb_window_t root = session->screen->root;

  // Everything asked at once, answered in one round trip.
  xcb_prefetch_extension_data(c, &xcb_shm_id);
  xcb_prefetch_maximum_request_length(c);
  PrefetchXkb(c);
  std::array<xcb_intern_atom_cookie_t, AtomNames.size()> atomCookies;
  for (std::size_t i = 0; i < AtomNames.size(); ++i) {
    atomCookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(AtomNames[i].name.size()),
                                     AtomNames[i].name.data());
  }
  const auto currentDesktop = xcb_intern_atom(c, 0, 20, "_NET_CURRENT_DESKTOP");
  const std::uint8_t firstKeycode = setup->min_keycode;
  const auto keyboardCookie =
      xcb_get_keyboard_mapping(c, firstKeycode, KeycodeCount(firstKeycode, setup->max_keycode));
  const auto modifierCookie = xcb_get_modifier_mapping(c);

  AskForDetectableRepeat(c);
  // Memory is handed over as a descriptor: only through a local socket (not TCP, nor ssh -X),
  // and by version 1.2. Without it, frames go in the requests themselves.
  const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
  bool shares = shm && shm->present && IsLocalSocket(xcb_get_file_descriptor(c));
  if (shares) {
    session->shmFirstEvent = shm->first_event;
    session->shmFirstError = shm->first_error;
    auto version = Take(xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr));
    shares = version && (version->major_version > 1 ||
                         (version->major_version == 1 && version->minor_version >= 2));
  }
  for (std::size_t i = 0; i < AtomNames.size(); ++i) {
    auto atom = Take(xcb_intern_atom_reply(c, atomCookies[i], nullptr));
    if (!atom) return nullptr;
    session->atoms.*AtomNames[i].field = atom->atom;
  }
  auto desktopAtom = Take(xcb_intern_atom_reply(c, currentDesktop, nullptr));
  const auto workAreaCookie =
      xcb_get_property(c, 0, root, session->atoms.netWorkArea, XCB_ATOM_CARDINAL, 0, 64);
  const auto desktopCookie =
      xcb_get_property(c, 0, root, desktopAtom ? desktopAtom->atom : 0, XCB_ATOM_CARDINAL, 0, 1);

  // A server that cannot map the memory (in another container, say) is served by plain
  // requests too.
  session->shares = shares && session->ring.Create(c, RingSlotBytes * RingSlots);
  const std::optional<std::size_t> largestPut = LargestPutOf(xcb_get_maximum_request_length(c));
  if (!largestPut) return nullptr;
  session->largestPut = *largestPut;

  auto workArea = Take(xcb_get_property_reply(c, workAreaCookie, nullptr));
  auto desktop = Take(xcb_get_property_reply(c, desktopCookie, nullptr));
  const PixelRect usable =
      WorkAreaOf(ReplyBytes(workArea.get()), ReplyBytes(desktop.get()),
                 {session->screen->width_in_pixels, session->screen->height_in_pixels});
  session->usableX = usable.x;
  session->usableY = usable.y;
  session->usableWidth = usable.width;
  session->usableHeight = usable.height;

  ApplyKeyboardReplies(
      session->keyboard, firstKeycode,
      ReplyBytes(Take(xcb_get_keyboard_mapping_reply(c, keyboardCookie, nullptr)).get()),
      ReplyBytes(Take(xcb_get_modifier_mapping_reply(c, modifierCookie, nullptr)).get()));

  const int scale = DefaultWindowScale(session->usableWidth, session->usableHeight);
  session->MakeWindow(ReferenceWidthPx * scale, ReferenceHeightPx * scale);
  xcb_flush(c);
  if (xcb_connection_has_error(c)) return nullptr;
  return session;
}

}  // namespace

X11Session::~X11Session() {
  if (!connection) return;
  ring.Destroy();
  xcb_disconnect(connection);
}

void X11Session::MakeWindow(int width, int height) {
  xcb_connection_t* c = connection;
  window = xcb_generate_id(c);
  windowWidth = width;
  windowHeight = height;
  const int x = usableX + std::max(0, (usableWidth - width) / 2);
  const int y = usableY + std::max(0, (usableHeight - height) / 2);
  windowX = x;
  windowY = y;
  // Black as the background: the server clears what is exposed to it (the bars around the
  // picture), and a fresh window needs only the picture's rows.
  const std::uint32_t values[] = {
      screen->black_pixel,
      XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_EXPOSURE |
          XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
          XCB_EVENT_MASK_KEYMAP_STATE,
  };
  xcb_create_window(c, screen->root_depth, window, screen->root, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);

  auto setProperty = [&](xcb_atom_t property, xcb_atom_t type, std::uint8_t format,
                         std::size_t count, const void* data) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, property, type, format,
                        static_cast<std::uint32_t>(count), data);
  };
  setProperty(XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof WindowClass, WindowClass);
  setProperty(atoms.protocols, XCB_ATOM_ATOM, 32, 1, &atoms.deleteWindow);
  // WM_NORMAL_HINTS: the place and size are the program's, and the window is never smaller
  // than the screen it shows, nor larger than LargestPictureSidePx a side.
  constexpr std::uint32_t ProgramPosition = 4, ProgramSize = 8, MinimumSize = 16, MaximumSize = 32;
  std::array<std::uint32_t, 18> hints{};
  hints[0] = ProgramPosition | ProgramSize | MinimumSize | MaximumSize;
  hints[1] = static_cast<std::uint32_t>(x);
  hints[2] = static_cast<std::uint32_t>(y);
  hints[3] = static_cast<std::uint32_t>(width);
  hints[4] = static_cast<std::uint32_t>(height);
  hints[5] = ReferenceWidthPx;
  hints[6] = ReferenceHeightPx;
  hints[7] = LargestPictureSidePx;
  hints[8] = LargestPictureSidePx;
  setProperty(XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, hints.size(), hints.data());
  // _NET_WM_ICON: its width and height, then its pixels as 0xAARRGGBB.
  std::vector<std::uint32_t> icon = {static_cast<std::uint32_t>(WindowIconSize),
                                     static_cast<std::uint32_t>(WindowIconSize)};
  icon.insert(icon.end(), WindowIconPixels,
              WindowIconPixels + static_cast<std::size_t>(WindowIconSize) * WindowIconSize);
  setProperty(atoms.netIcon, XCB_ATOM_CARDINAL, 32, icon.size(), icon.data());
  const auto pid = static_cast<std::uint32_t>(getpid());
  setProperty(atoms.netPid, XCB_ATOM_CARDINAL, 32, 1, &pid);
  char host[256] = {};
  if (gethostname(host, sizeof host - 1) == 0) {
    setProperty(XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 8, std::strlen(host), host);
  }

  if (!gc) {
    gc = xcb_generate_id(c);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c, gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
  }
}

void X11Session::NameWindow(std::string_view title) {
  const auto length = static_cast<std::uint32_t>(title.size());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING,
                      8, length, title.data());
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, atoms.netName, atoms.utf8, 8,
                      length, title.data());
}

void X11Session::ReadKeyboard() {
  const xcb_setup_t* setup = xcb_get_setup(connection);
  const std::uint8_t first = setup->min_keycode;
  const auto keyboardCookie =
      xcb_get_keyboard_mapping(connection, first, KeycodeCount(first, setup->max_keycode));
  const auto modifierCookie = xcb_get_modifier_mapping(connection);
  auto mapping = Take(xcb_get_keyboard_mapping_reply(connection, keyboardCookie, nullptr));
  auto modifiers = Take(xcb_get_modifier_mapping_reply(connection, modifierCookie, nullptr));
  ApplyKeyboardReplies(keyboard, first, ReplyBytes(mapping.get()), ReplyBytes(modifiers.get()));
}

namespace {

// A connection that fails in any way (memory, a thread) is no display, never the end.
std::unique_ptr<X11Session> ConnectOrNone() {
  try {
    return Connect();
  } catch (...) {
    return nullptr;
  }
}

}  // namespace

X11Startup::X11Startup() {
  std::promise<std::unique_ptr<X11Session>> promise;
  result_ = promise.get_future();
  try {
    thread_ = std::thread(
        [promise = std::move(promise)]() mutable { promise.set_value(ConnectOrNone()); });
  } catch (const std::system_error&) {
    // No thread to be had (memory or processes at their limit): Wait connects itself.
    connectInline_ = true;
  }
}

X11Startup::~X11Startup() {
  if (!thread_.joinable()) return;
  // A server that never answers keeps the thread in its first read; the process ends anyway.
  if (result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

std::unique_ptr<X11Session> X11Startup::Wait() {
  if (taken_) return nullptr;
  taken_ = true;
  if (connectInline_) return ConnectOrNone();
  std::unique_ptr<X11Session> session = result_.get();
  thread_.join();
  return session;
}
