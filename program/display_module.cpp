/*
 * Turns a checked shared object into a Display: the check gives a handle or a refusal, the entry
 * function is looked up by name, and that function builds the display from the host services
 * passed to it.
 */
#include "program/display_module.h"

#include <cstdio>

#include "platform/files/checked_module.h"
#include "platform/host/forced_end.h"
#include "platform/host/module_interface.h"

std::unique_ptr<Display> LoadDisplayModule(const char* fileName, const char* entryName,
                                           const char* libraryDir, const char* windowSystem) {
  const CheckedModule module =
      LoadCheckedModule(fileName, libraryDir, ModuleInterfaceEntry, ModuleInterface);
  auto make = reinterpret_cast<MakeModuleDisplay>(ModuleFunction(module, entryName));
  if (!make) {
    // With neither a handle nor a refusal nothing is printed here, and the caller learns of it
    // only by the null.
    if (module.handle) {
      std::fprintf(stderr, "tarvenox: %s was built for another build of tarvenox\n",
                   module.path.c_str());
    } else if (!module.refusal.empty()) {
      std::fprintf(stderr, "tarvenox: %s %s\n", module.path.c_str(), module.refusal.c_str());
    }
    return nullptr;
  }
  const ModuleServices services{CurrentDisplayLostAction(), SetForcedEndUndo, windowSystem};
  return std::unique_ptr<Display>(make(&services));
}
