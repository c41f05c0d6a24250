// The terminal display as a loadable module: libchafa and the GLib under it are loaded only
// when the pictures are drawn in the terminal.
#include "platform/host/module_entry.h"
#include "platform/host/terminal/terminal_display.h"

TARVENOX_MODULE_ENTRY Display* TarvenoxMakeTerminalDisplay(const ModuleServices* services) {
  TakeProgramServices(services);
  return new TerminalDisplay;
}
