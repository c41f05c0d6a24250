#include <iostream>

#include "front/front_door.h"
#include "platform/host/sdl/sdl_display.h"
#include "platform/machine/host_process.h"
#include "platform/machine/run.h"

int main(int argc, char** argv) {
  GuardHostProcess();
  SdlDisplay display;
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  setup.display = &display;
  setup.console = &std::cout;
  return RunFrontDoor(std::move(setup), std::cerr).status;
}
