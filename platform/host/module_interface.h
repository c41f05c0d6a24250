// What the program and a display module built as a loadable module agree on: the services the
// program hands it, the entries it exports and the number of the interface between them.
#pragma once

#include "platform/host/display.h"
#include "platform/host/display_loss.h"
#include "platform/host/forced_end.h"

// What the program hands a module: the module has its own copy of the host library, so the
// program's own ending for a lost window system (display_loss.h), and the program's own place
// for what is undone when the process ends at once (forced_end.h); and the one window system
// the display may use (SDL's name of its driver), or null for the display's own choice.
struct ModuleServices {
  DisplayLostAction onLost = nullptr;
  void (*setForcedEndUndo)(ForcedEndUndo undo) = nullptr;
  const char* windowSystem = nullptr;
};

// The functions every display module exports: its interface number, and a new display, owned
// by the caller.
extern "C" {
using ModuleInterfaceNumber = unsigned (*)();
using MakeModuleDisplay = Display* (*)(const ModuleServices* services);
}
constexpr const char* ModuleInterfaceEntry = "TarvenoxModuleInterface";

// The number of the interface between the program and its modules, made by the build from the
// headers that make it up (TARVENOX_MODULE_INTERFACE): a module left from another build of
// them has another, and is refused rather than called.
#ifdef TARVENOX_MODULE_INTERFACE
constexpr unsigned ModuleInterface = TARVENOX_MODULE_INTERFACE;
#endif
