/*
 * Loads libdecor with dlopen and drives one decorated frame through a table of its functions. Make
 * fills the table, creates a context and then a frame, and hands libdecor the window's address as
 * user data. Libdecor's callbacks come back with that address and are forwarded to the
 * LibdecorEvents given to Make. A configure is the one two-way exchange: configuring_ is set while
 * Configured runs, and Answer commits the chosen size against it.
 */
#include "platform/host/wayland/wayland_libdecor.h"

#include <dlfcn.h>
#include <libdecor.h>

namespace {

// T is deduced from the table's member, so each pointer gets the signature libdecor's own header
// declares. False when the library lacks the symbol.
template <typename T>
bool Resolve(void* handle, const char* name, T& function) {
  function = reinterpret_cast<T>(dlsym(handle, name));
  return function != nullptr;
}

}  // namespace

// libdecor's functions, found once in the library loaded on the first need.
struct LibdecorWindow::Library {
  decltype(&libdecor_new) make = nullptr;
  decltype(&libdecor_unref) unref = nullptr;
  decltype(&libdecor_decorate) decorate = nullptr;
  decltype(&libdecor_frame_unref) frameUnref = nullptr;
  decltype(&libdecor_frame_set_title) setTitle = nullptr;
  decltype(&libdecor_frame_set_app_id) setAppId = nullptr;
  decltype(&libdecor_frame_set_min_content_size) setMinSize = nullptr;
  decltype(&libdecor_frame_set_max_content_size) setMaxSize = nullptr;
  decltype(&libdecor_frame_map) map = nullptr;
  decltype(&libdecor_frame_set_fullscreen) setFullScreen = nullptr;
  decltype(&libdecor_frame_unset_fullscreen) unsetFullScreen = nullptr;
  decltype(&libdecor_frame_commit) commit = nullptr;
  decltype(&libdecor_state_new) stateNew = nullptr;
  decltype(&libdecor_state_free) stateFree = nullptr;
  decltype(&libdecor_configuration_get_content_size) contentSize = nullptr;
  decltype(&libdecor_configuration_get_window_state) windowState = nullptr;

  // The static's initialiser runs once, even with several threads calling, and a failure is
  // remembered too: after a null, later calls return null without trying again.
  static const Library* Load() {
    static const Library* loaded = []() -> const Library* {
      // RTLD_LOCAL keeps libdecor's symbols out of the lookup of libraries loaded later. The
      // handle is not closed, because the table's pointers lead into the library.
      void* handle = dlopen("libdecor-0.so.0", RTLD_NOW | RTLD_LOCAL);
      if (!handle) return nullptr;
      static Library l;
      // The chain stops at the first missing name and leaves the rest of the table null. The table
      // is therefore handed out only when complete, and callers need not test single pointers.
      const bool all = Resolve(handle, "libdecor_new", l.make) &&
                       Resolve(handle, "libdecor_unref", l.unref) &&
                       Resolve(handle, "libdecor_decorate", l.decorate) &&
                       Resolve(handle, "libdecor_frame_unref", l.frameUnref) &&
                       Resolve(handle, "libdecor_frame_set_title", l.setTitle) &&
                       Resolve(handle, "libdecor_frame_set_app_id", l.setAppId) &&
                       Resolve(handle, "libdecor_frame_set_min_content_size", l.setMinSize) &&
                       Resolve(handle, "libdecor_frame_set_max_content_size", l.setMaxSize) &&
                       Resolve(handle, "libdecor_frame_map", l.map) &&
                       Resolve(handle, "libdecor_frame_set_fullscreen", l.setFullScreen) &&
                       Resolve(handle, "libdecor_frame_unset_fullscreen", l.unsetFullScreen) &&
                       Resolve(handle, "libdecor_frame_commit", l.commit) &&
                       Resolve(handle, "libdecor_state_new", l.stateNew) &&
                       Resolve(handle, "libdecor_state_free", l.stateFree) &&
                       Resolve(handle, "libdecor_configuration_get_content_size", l.contentSize) &&
                       Resolve(handle, "libdecor_configuration_get_window_state", l.windowState);
      return all ? &l : nullptr;
    }();
    return loaded;
  }
};

// Static functions, as a C interface needs, nested in the window's class so that they can reach
// its private members.
struct LibdecorWindow::Callbacks {
  static LibdecorWindow& Of(void* data) { return *static_cast<LibdecorWindow*>(data); }

  static void Error(libdecor*, libdecor_error, const char*) {}

  static void Configure(libdecor_frame* frame, libdecor_configuration* configuration, void* data) {
    LibdecorWindow& window = Of(data);
    int width = 0;
    int height = 0;
    // Without a size in the configuration both sides become 0, which Configured takes as "choose".
    if (!window.library_->contentSize(configuration, frame, &width, &height)) width = height = 0;
    // Stays in force if the configuration carries no state, so the window then counts as not full
    // screen.
    libdecor_window_state state = LIBDECOR_WINDOW_STATE_NONE;
    window.library_->windowState(configuration, &state);
    window.configuring_ = configuration;
    // The state is a set of bits: active and full screen together still leave a nonzero value
    // under the mask, hence true.
    window.events_->Configured(width, height, state & LIBDECOR_WINDOW_STATE_FULLSCREEN);
    // Cleared so that a late Answer finds nothing to commit to.
    window.configuring_ = nullptr;
  }
  static void Close(libdecor_frame*, void* data) { Of(data).events_->CloseAsked(); }
  static void Commit(libdecor_frame*, void* data) { Of(data).events_->CommitAsked(); }
  static void DismissPopup(libdecor_frame*, const char*, void*) {}
};

namespace {

// Their reserved members left empty.
libdecor_interface ContextInterface() {
  libdecor_interface callbacks{};
  callbacks.error = LibdecorWindow::Callbacks::Error;
  return callbacks;
}

libdecor_frame_interface FrameInterface() {
  libdecor_frame_interface callbacks{};
  callbacks.configure = LibdecorWindow::Callbacks::Configure;
  callbacks.close = LibdecorWindow::Callbacks::Close;
  callbacks.commit = LibdecorWindow::Callbacks::Commit;
  callbacks.dismiss_popup = LibdecorWindow::Callbacks::DismissPopup;
  return callbacks;
}

}  // namespace

std::unique_ptr<LibdecorWindow> LibdecorWindow::Make(wl_display* display, wl_surface* surface,
                                                     LibdecorEvents& events) {
  const Library* library = Library::Load();
  if (!library) return nullptr;
  // The constructor is private, out of std::make_unique's reach. From here an early return
  // destroys the window, and its destructor releases whatever was made so far.
  std::unique_ptr<LibdecorWindow> window(new LibdecorWindow);
  window->library_ = library;
  // Borrowed: the events object must outlive the window.
  window->events_ = &events;
  // Static because libdecor keeps the pointers to these tables beyond this call. All windows share
  // them and are told apart by the user data.
  static libdecor_interface contextCallbacks = ContextInterface();
  static libdecor_frame_interface frameCallbacks = FrameInterface();
  window->context_ = library->make(display, &contextCallbacks);
  if (!window->context_) return nullptr;
  // The window's heap address stays the same when the unique_ptr is moved to the caller, so it can
  // serve as user data.
  window->frame_ = library->decorate(window->context_, surface, &frameCallbacks, window.get());
  if (!window->frame_) return nullptr;
  return window;
}

// The frame goes before the context it was made in. Either may be null when Make gave up halfway.
LibdecorWindow::~LibdecorWindow() {
  if (frame_) library_->frameUnref(frame_);
  if (context_) library_->unref(context_);
}

void LibdecorWindow::SetTitle(const char* title) {
  library_->setTitle(frame_, title);
}

void LibdecorWindow::SetAppId(const char* appId) {
  library_->setAppId(frame_, appId);
}

void LibdecorWindow::SetLimits(int minWidth, int minHeight, int maxWidth, int maxHeight) {
  library_->setMinSize(frame_, minWidth, minHeight);
  library_->setMaxSize(frame_, maxWidth, maxHeight);
}

// Separate from Make, so that the title, application id and size limits can be set before the
// window appears.
void LibdecorWindow::Map() {
  library_->map(frame_);
}

void LibdecorWindow::SetFullScreen(bool fullScreen) {
  if (fullScreen) {
    // A null output leaves the choice of monitor to the compositor.
    library_->setFullScreen(frame_, nullptr);
  } else {
    library_->unsetFullScreen(frame_);
  }
}

void LibdecorWindow::Answer(int width, int height) {
  if (!configuring_) return;
  libdecor_state* state = library_->stateNew(width, height);
  // Passing the configuration ties this size to the configure being answered. The state is needed
  // only for the call and is freed right after.
  library_->commit(frame_, state, configuring_);
  library_->stateFree(state);
}
