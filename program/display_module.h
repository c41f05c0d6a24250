// A display backend built as a loadable module, loaded only when it is the one needed: the SDL
// window library alone pulls in some fifty shared libraries (audio, Wayland, D-Bus ...), the
// terminal's libchafa its GLib, whose loading would otherwise come before every start.
#pragma once

#include <memory>

#include "platform/host/display.h"

// Loads the module `fileName` from beside the program or from the program's library directory
// (`libraryDir`, relative to the program's directory) and makes its display through
// `entryName`, to use `windowSystem` alone when it is not null. Null, with a line on standard
// error, for a module that is not a regular file, not a whole shared object, or of another
// interface: it is neither waited on nor mapped. The module stays loaded until the process ends.
std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir,
                                           const char* windowSystem = nullptr);
