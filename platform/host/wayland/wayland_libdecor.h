// The window's decorations drawn by the client, through libdecor, for a compositor that offers
// no xdg-decoration (GNOME's): loaded only then (dlopen), with its plugin, so that no other
// start pays for them. libdecor makes the xdg-shell objects of the surface itself and asks the
// program, through its configure, for the size it takes.
#pragma once

#include <cstdint>
#include <memory>

struct wl_display;
struct wl_surface;

class LibdecorEvents {
 public:
  virtual ~LibdecorEvents() = default;
  // A configure: the content size the compositor suggests (0 for "choose"), and whether it is
  // full screen. Answered by LibdecorWindow::Answer before it returns.
  virtual void Configured(std::int32_t width, std::int32_t height, bool fullScreen) = 0;
  virtual void CloseAsked() = 0;
  // The decorations changed: the surface is to be committed.
  virtual void CommitAsked() = 0;
};

class LibdecorWindow {
 public:
  // Null where libdecor cannot be loaded or refuses.
  static std::unique_ptr<LibdecorWindow> Make(wl_display* display, wl_surface* surface,
                                              LibdecorEvents& events);
  ~LibdecorWindow();
  LibdecorWindow(const LibdecorWindow&) = delete;
  LibdecorWindow& operator=(const LibdecorWindow&) = delete;

  void SetTitle(const char* title);
  void SetAppId(const char* appId);
  void SetLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
  void Map();
  void SetFullScreen(bool fullScreen);
  // The size the program takes for the configure being handled (only inside Configured).
  void Answer(int width, int height);

  struct Library;
  struct Callbacks;

 private:
  LibdecorWindow() = default;
  const Library* library_ = nullptr;
  struct libdecor* context_ = nullptr;
  struct libdecor_frame* frame_ = nullptr;
  struct libdecor_configuration* configuring_ = nullptr;
  LibdecorEvents* events_ = nullptr;
};
