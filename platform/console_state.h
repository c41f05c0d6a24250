// The console's own state, reset by RunProgram.
#pragma once

void ResetConsole();
// Notices a break that arrived since the last look: writes "^C" and a line end and ends the
// program with status 255.
void CheckBreak();
