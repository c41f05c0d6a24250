// The program's displays, in the order they are preferred where each can serve.
#pragma once

#include <span>

#include "program/display_table.h"

std::span<const DisplayRow> ProgramDisplays();

// The one window system SDL's display is told to use: Wayland where the native display has
// tried a named X server and a compositor is named too, unless the user chose the displays (SDL's
// X11 driver would only ask that server again); else none, for SDL's own choice.
const char* SdlWindowSystem(const DisplayEnvironment& environment);
