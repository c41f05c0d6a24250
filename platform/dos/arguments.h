// The command line as DOS hands it to the program. ArgumentWords (platform/system.h) gives the
// arguments in order: the words of the run's command line that are not made of blanks and
// control characters only.
#pragma once

#include "platform/system.h"
