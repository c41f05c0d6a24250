#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string_view>

#include "front/front_door.h"
#include "platform/host/display_module.h"
#include "platform/host/fallback_display.h"
#include "platform/host/x11/x11_display.h"
#include "platform/machine/host_process.h"
#include "platform/machine/run.h"

namespace {

std::unique_ptr<Display> LoadSdlDisplay() {
  std::unique_ptr<Display> display =
      LoadDisplayModule("tarvenox-sdl.so", "TarvenoxMakeSdlDisplay", TARVENOX_MODULE_DIR);
  if (!display) std::fprintf(stderr, "tarvenox: the SDL display module cannot be loaded\n");
  return display;
}

// The native X11 window wherever an X server is named and serves, else SDL's (Wayland, or an
// X server the native display cannot use). TARVENOX_BACKEND=x11 or =sdl takes one of them only.
FallbackDisplay ChooseDisplay() {
  const char* chosen = std::getenv("TARVENOX_BACKEND");
  const std::string_view backend = chosen ? chosen : "";
  if (backend == "sdl") return FallbackDisplay(nullptr, LoadSdlDisplay);
  const char* x11 = std::getenv("DISPLAY");
  if (backend == "x11") return FallbackDisplay(std::make_unique<X11Display>(), nullptr);
  if (x11 && *x11) return FallbackDisplay(std::make_unique<X11Display>(), LoadSdlDisplay);
  return FallbackDisplay(nullptr, LoadSdlDisplay);
}

}  // namespace

int main(int argc, char** argv) {
  // First, so that neither the display's wake-up pipe nor its connection takes a closed
  // standard descriptor.
  GuardHostProcess();
  FallbackDisplay display = ChooseDisplay();
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  setup.display = &display;
  setup.console = &std::cout;
  return RunFrontDoor(std::move(setup), std::cerr).status;
}
