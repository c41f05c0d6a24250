// How the program ends: EndProgram unwinds to RunProgram with the status.
#pragma once

struct ProgramEnd {
  int status;
};

// Clears the exit routine slot; RunProgram calls it before each run.
void ResetProgramEnd();
