#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <iostream>

#include "front/front_door.h"
#include "platform/host/sdl/sdl_display.h"
#include "platform/machine/run.h"

namespace {

void OnBreakSignal(int) {
  RequestBreak();
}

// A descriptor 0, 1 or 2 that the program was started without would be the first file it
// opens, and console text would land in a picture's descriptor; /dev/null takes its place.
void KeepStandardDescriptors() {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) >= 0) continue;
    const int opened = open("/dev/null", descriptor == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != descriptor) close(opened);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepStandardDescriptors();
  std::signal(SIGINT, OnBreakSignal);
  std::signal(SIGTERM, OnBreakSignal);
  std::signal(SIGHUP, OnBreakSignal);
  // A reader that went away (`tarvenox | head -c1`) only makes the writes fail; the program
  // ends as it would have, with its own status.
  std::signal(SIGPIPE, SIG_IGN);
  SdlDisplay display;
  RunSetup setup;
  setup.arguments.assign(argv + 1, argv + argc);
  setup.display = &display;
  setup.console = &std::cout;
  return RunFrontDoor(std::move(setup), std::cerr).status;
}
