#include <csignal>
#include <iostream>

#include "platform/host.h"
#include "platform/sdl_display.h"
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
  Host host;
  host.arguments.assign(argv + 1, argv + argc);
  host.display = &display;
  host.console = &std::cout;
  return RunProgram(host, ViewerMain);
}
