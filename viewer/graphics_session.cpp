// Graphics start-up and the exit routine that brings the screen back to text mode.
#include "platform/graphics.h"
#include "viewer/viewer.h"

void StartGraphics() {
  RegisterDriver();
  DetectAdapter(GraphDriver, GraphMode);
  if (GraphDriver != DriverEga && GraphDriver != DriverVga) {
    WriteLine("EGA/VGA graphics required.");
    EndProgram(0);
  }
  if (ForceEGA) {
    GraphDriver = DriverEga;
    GraphMode = ModeEgaHigh;
  }
  // A failed start is not looked at here: the first picture's byte count stops the program.
  InitGraph(GraphDriver, GraphMode, "");
  IsVGA = GraphDriver == DriverVga;
  SetTextColour(15);
}

void QuitViewer() {
  LeaveGraphics();
  EndProgram(0);
}
