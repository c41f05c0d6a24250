// A display module of another build: its interface number is not the program's. The program
// must refuse it without calling it, so making its display ends the process.
#include <cstdlib>

extern "C" __attribute__((visibility("default"))) unsigned TarvenoxModuleInterface() {
  return 0;
}

extern "C" __attribute__((visibility("default"))) void* TarvenoxMakeSdlDisplay(void*) {
  std::abort();
}
