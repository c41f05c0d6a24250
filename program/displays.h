// The program's displays, in the order they are preferred where each can serve.
#pragma once

#include <span>

#include "program/display_table.h"

std::span<const DisplayRow> ProgramDisplays();
