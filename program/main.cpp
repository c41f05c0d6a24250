#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "front/front_door.h"
#include "platform/host/display_module.h"
#include "platform/host/fallback_display.h"
#include "platform/host/terminal/terminal_at_hand.h"
#include "platform/host/wayland/wayland_display.h"
#include "platform/host/x11/x11_display.h"
#include "platform/machine/host_process.h"
#include "platform/machine/run.h"
#include "program/error_stream.h"

namespace {

std::unique_ptr<Display> LoadSdlDisplay() {
  std::unique_ptr<Display> display =
      LoadDisplayModule("tarvenox-sdl.so", "TarvenoxMakeSdlDisplay", TARVENOX_MODULE_DIR);
  if (!display) std::fprintf(stderr, "tarvenox: the SDL display module cannot be loaded\n");
  return display;
}

std::unique_ptr<Display> LoadTerminalDisplay() {
  std::unique_ptr<Display> display =
      LoadDisplayModule("tarvenox-terminal.so", "TarvenoxMakeTerminalDisplay", TARVENOX_MODULE_DIR);
  if (!display) std::fprintf(stderr, "tarvenox: the terminal display module cannot be loaded\n");
  return display;
}

// SDL's window where it can show one, else the terminal itself when standard output is one.
std::unique_ptr<Display> LoadSdlOrTerminal() {
  std::unique_ptr<Display> sdl = LoadSdlDisplay();
  if ((sdl && sdl->CanShowScreen()) || !TerminalAtHand()) return sdl;
  std::unique_ptr<Display> terminal = LoadTerminalDisplay();
  return terminal ? std::move(terminal) : std::move(sdl);
}

// The native X11 window wherever an X server is named and serves, else SDL's (Wayland, or an
// X server the native display cannot use), and the terminal when neither can show a window.
// TARVENOX_BACKEND=x11, =sdl or =terminal takes one of them only.
// The X11 display starts connecting at once, while the viewer searches and reads, unless the
// command line asks for nothing that needs a screen; then it is made only if one is asked for.
struct DisplayChoice {
  std::unique_ptr<Display> preferred;
  FallbackDisplay::Maker other;
};

DisplayChoice ChooseX11Display(bool screenLikely, std::string_view backend) {
  if (backend == "terminal") return {nullptr, LoadTerminalDisplay};
  const char* named = std::getenv("DISPLAY");
  if (backend != "x11" && !(named && *named)) return {nullptr, LoadSdlOrTerminal};
  const FallbackDisplay::Maker other = backend == "x11" ? nullptr : LoadSdlOrTerminal;
  if (screenLikely) return {std::make_unique<X11Display>(), other};
  return {nullptr, [other]() -> std::unique_ptr<Display> {
            auto x11 = std::make_unique<X11Display>();
            if (x11->CanShowScreen() || !other) return x11;
            return other();
          }};
}

// The native Wayland window first wherever WAYLAND_DISPLAY names a compositor that serves
// (TARVENOX_BACKEND=wayland takes it alone), then the choice above. It connects only when a
// screen is asked for: a local socket answers at once.
FallbackDisplay ChooseDisplay(bool screenLikely) {
  const char* chosen = std::getenv("TARVENOX_BACKEND");
  const std::string_view backend = chosen ? chosen : "";
  if (backend == "wayland") return FallbackDisplay(std::make_unique<WaylandDisplay>(), nullptr);
  if (backend == "sdl") return FallbackDisplay(nullptr, LoadSdlDisplay);
  const char* compositor = std::getenv("WAYLAND_DISPLAY");
  if (backend.empty() && compositor && *compositor) {
    return FallbackDisplay(
        std::make_unique<WaylandDisplay>(), [screenLikely]() -> std::unique_ptr<Display> {
          DisplayChoice other = ChooseX11Display(screenLikely, "");
          return std::make_unique<FallbackDisplay>(std::move(other.preferred), other.other);
        });
  }
  DisplayChoice choice = ChooseX11Display(screenLikely, backend);
  return FallbackDisplay(std::move(choice.preferred), choice.other);
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that neither the display's wake-up pipe nor its connection takes a closed
  // standard descriptor.
  GuardHostProcess();
  // Before the display, whose connect holds descriptor 2 for a moment.
  ErrorStream errors;
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  FallbackDisplay display = ChooseDisplay(CommandOf(setup.arguments) == FrontCommand::Viewer);
  setup.display = &display;
  setup.console = &std::cout;
  return RunFrontDoor(std::move(setup), errors).status;
}
