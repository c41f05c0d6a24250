// The SDL window as a loadable module: the program loads it only when no native display serves.
#include "platform/host/display_module.h"
#include "platform/host/sdl/sdl_display.h"

extern "C" __attribute__((visibility("default"))) unsigned TarvenoxModuleInterface() {
  return ModuleInterface;
}

extern "C" __attribute__((visibility("default"))) Display* TarvenoxMakeSdlDisplay(
    const ModuleServices* services) {
  SetDisplayLostAction(services->onLost);
  HandForcedEndUndoTo(services->setForcedEndUndo);
  return new SdlDisplay;
}
