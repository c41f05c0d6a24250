// A display backend built as a loadable module, loaded only when it is the one needed: the SDL
// window library alone pulls in some fifty shared libraries (audio, Wayland, D-Bus ...) whose
// loading would otherwise come before every start.
#pragma once

#include <memory>

#include "platform/host/display.h"
#include "platform/host/display_loss.h"

// The function every display module exports: a new display, owned by the caller. The module
// has its own copy of the host library, so it is handed what ends the program when the display
// loses its window system (display_loss.h).
extern "C" {
using MakeModuleDisplay = Display* (*)(DisplayLostAction onLost);
}

// Loads the module `fileName` from beside the program or from the program's library directory
// (`libraryDir`, relative to the program's directory) and makes its display through
// `entryName`; null when it cannot be loaded. The module stays loaded until the process ends.
std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir);
