// The SDL window as a loadable module: the program loads it only when no native display serves.
#include "platform/host/module_entry.h"
#include "platform/host/sdl/sdl_display.h"

TARVENOX_MODULE_ENTRY Display* TarvenoxMakeSdlDisplay(const ModuleServices* services) {
  TakeProgramServices(services);
  return new SdlDisplay(services->windowSystem);
}
