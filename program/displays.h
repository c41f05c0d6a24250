// The program's displays, in the order they are preferred where each can serve.
#pragma once

#include <span>

#include "program/display_table.h"

std::span<const DisplayRow> ProgramDisplays();

// The one window system SDL's display is told to use: Wayland wherever a compositor is named
// and the user did not choose the displays (SDL's X11 driver would try again what the native
// display found refused), else none, for SDL's own choice.
const char* SdlWindowSystem(const DisplayEnvironment& environment);
