// What to try when the viewer found no screen: "EGA/VGA graphics required." is all that DOS
// says, and on Linux it means that no window could be opened.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "front/front_door.h"

// True once the viewer's graphics start-up has found no screen at all (not a failed mode set).
bool FoundNoScreen();

// The hint for a run that found no screen with `arguments` on its command line.
void WriteNoWindowHint(const WindowSystemNames& names, const std::vector<std::string>& arguments,
                       std::ostream& hints);
