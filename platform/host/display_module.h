// A display backend built as a loadable module, loaded only when it is the one needed: the SDL
// window library alone pulls in some fifty shared libraries (audio, Wayland, D-Bus ...), the
// terminal's libchafa its GLib, whose loading would otherwise come before every start.
#pragma once

#include <memory>

#include "platform/host/display.h"
#include "platform/host/display_loss.h"
#include "platform/host/forced_end.h"

// What the program hands a module: the module has its own copy of the host library, so the
// program's own ending for a lost window system (display_loss.h), and the program's own place
// for what is undone when the process ends at once (forced_end.h).
struct ModuleServices {
  DisplayLostAction onLost = nullptr;
  void (*setForcedEndUndo)(ForcedEndUndo undo) = nullptr;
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

// Loads the module `fileName` from beside the program or from the program's library directory
// (`libraryDir`, relative to the program's directory) and makes its display through
// `entryName`. Null, with a line on standard error, for a module that is not a regular file,
// not a whole shared object, or of another interface: it is neither waited on nor mapped. The
// module stays loaded until the process ends.
std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir);
