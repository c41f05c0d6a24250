// A display backend built as a loadable module, loaded only when it is the one needed: the SDL
// window library alone pulls in some fifty shared libraries (audio, Wayland, D-Bus ...) whose
// loading would otherwise come before every start.
#pragma once

#include <memory>

#include "platform/host/display.h"

// The function every display module exports: a new display, owned by the caller.
extern "C" {
using MakeModuleDisplay = Display* (*)();
}

// Loads the module `fileName` from beside the program or from the program's library directory
// (`libraryDir`, relative to the program's directory) and makes its display through
// `entryName`; null when it cannot be loaded. The module stays loaded until the process ends.
std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir);
