// The terminal display as a loadable module: libchafa and the GLib under it are loaded only
// when the pictures are drawn in the terminal.
#include "platform/host/display_module.h"
#include "platform/host/terminal/terminal_display.h"

extern "C" __attribute__((visibility("default"))) unsigned TarvenoxModuleInterface() {
  return ModuleInterface;
}

extern "C" __attribute__((visibility("default"))) Display* TarvenoxMakeTerminalDisplay(
    const ModuleServices* services) {
  SetDisplayLostAction(services->onLost);
  HandForcedEndUndoTo(services->setForcedEndUndo);
  return new TerminalDisplay;
}
