#include <csignal>
#include <iostream>

#include "platform/host/sdl/sdl_display.h"
#include "platform/machine/run.h"
#include "viewer/viewer.h"

namespace {
void OnBreakSignal(int) {
  RequestBreak();
}
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGINT, OnBreakSignal);
  std::signal(SIGTERM, OnBreakSignal);
  SdlDisplay display;
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  setup.display = &display;
  setup.console = &std::cout;
  return RunProgram(std::move(setup), ViewerMain).status;
}
