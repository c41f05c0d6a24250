// What every display module exports beside its display's maker, and how that maker takes what
// the program hands it (module_interface.h).
#include "platform/host/module_entry.h"

extern "C" __attribute__((visibility("default"))) unsigned TarvenoxModuleInterface() {
  return ModuleInterface;
}

void TakeProgramServices(const ModuleServices* services) {
  SetDisplayLostAction(services->onLost);
  HandForcedEndUndoTo(services->setForcedEndUndo);
}
