// Inside a display module: its maker, `extern "C"` and visible, calls TakeProgramServices
// before it makes its display, so that the module's copy of the host library ends the program
// and undoes at a forced end as the program's own does.
#pragma once

#include "platform/host/module_interface.h"

#define TARVENOX_MODULE_ENTRY extern "C" __attribute__((visibility("default")))

void TakeProgramServices(const ModuleServices* services);
