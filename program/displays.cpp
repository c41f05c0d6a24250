#include "program/displays.h"

#include <cstdio>

#include "platform/host/wayland/wayland_display.h"
#include "platform/host/x11/x11_display.h"
#include "program/display_module.h"

namespace {

std::unique_ptr<Display> LoadModule(const char* fileName, const char* entryName, const char* what,
                                    const char* windowSystem = nullptr) {
  std::unique_ptr<Display> display =
      LoadDisplayModule(fileName, entryName, TARVENOX_MODULE_DIR, windowSystem);
  if (!display) std::fprintf(stderr, "tarvenox: the %s display module cannot be loaded\n", what);
  return display;
}

bool CompositorNamed(const DisplayEnvironment& environment) {
  return !environment.waylandDisplay.empty();
}

// It connects when a screen is first asked for: a local socket answers at once.
std::unique_ptr<Display> MakeWayland(const DisplayEnvironment&) {
  return std::make_unique<WaylandDisplay>();
}

bool XServerNamed(const DisplayEnvironment& environment) {
  return !environment.display.empty();
}

std::unique_ptr<Display> MakeX11(const DisplayEnvironment&) {
  return std::make_unique<X11Display>();
}

// Where an X server is named, the native display has tried it: SDL's own X11 driver would only
// try it again (and write a refused authorization's reason on the standard error), so SDL then
// helps only through Wayland.
bool SdlServes(const DisplayEnvironment& environment) {
  return environment.display.empty() || !environment.waylandDisplay.empty();
}

std::unique_ptr<Display> MakeSdl(const DisplayEnvironment& environment) {
  return LoadModule("tarvenox-sdl.so", "TarvenoxMakeSdlDisplay", "SDL",
                    SdlWindowSystem(environment));
}

// Only after every window display, where none can show one: the terminal the user typed in.
bool TerminalServes(const DisplayEnvironment& environment) {
  return environment.terminal;
}

std::unique_ptr<Display> MakeTerminal(const DisplayEnvironment&) {
  return LoadModule("tarvenox-terminal.so", "TarvenoxMakeTerminalDisplay", "terminal");
}

constexpr DisplayRow Displays[] = {
    {"wayland", CompositorNamed, MakeWayland,
     "allows the Wayland display alone, unset it to try X11's and SDL's too"},
    {"x11", XServerNamed, MakeX11, "allows the X11 display alone, unset it to try SDL's too"},
    {"sdl", SdlServes, MakeSdl, "allows SDL's display alone, unset it to try X11 first"},
    {"terminal", TerminalServes, MakeTerminal,
     "draws in a terminal alone, and standard output is none"},
};

}  // namespace

const char* SdlWindowSystem(const DisplayEnvironment& environment) {
  const bool chosenByUser = !DisplaysNamed(ProgramDisplays(), environment).empty();
  const bool xServerTried = !environment.display.empty();
  return !chosenByUser && xServerTried && !environment.waylandDisplay.empty() ? "wayland" : nullptr;
}

std::span<const DisplayRow> ProgramDisplays() {
  return Displays;
}
