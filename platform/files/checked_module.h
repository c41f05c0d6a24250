// A module of this program (a shared object it loads only when needed), loaded the way every
// file is opened (the safe open): from beside the program in a build tree or from its library
// directory once installed, only a regular file that holds a whole shared object of this
// machine, mapped through the descriptor that was checked, and only of this build's interface.
#pragma once

#include <string>

struct CheckedModule {
  void* handle = nullptr;  // null when there is none or it was refused
  std::string path;        // the file tried last
  // Why it was refused ("is not a regular file", "was built for another build of tarvenox");
  // empty, with no handle, when there is no such file.
  std::string refusal;
};

// `fileName` beside the program, else under `libraryDir` (relative to the program's
// directory). Its function `interfaceEntry` must return `interfaceNumber`. The module stays
// loaded until the process ends.
CheckedModule LoadCheckedModule(const char* fileName, const char* libraryDir,
                                const char* interfaceEntry, unsigned interfaceNumber);

// A function the loaded module exports, or null.
void* ModuleFunction(const CheckedModule& module, const char* name);
