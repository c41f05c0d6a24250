// Ctrl-Break as DOS notices it: in the key wait and after console output.
#pragma once

// Looks at the display for keys and breaks typed meanwhile, then notices a break that arrived
// since the last look: writes "^C" and a line end and ends the program with status 255.
void CheckBreak();
