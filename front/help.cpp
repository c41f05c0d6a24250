/*
 * Prints the viewer's own usage text followed by the Linux section, and the version line, all
 * through WriteLine. The version is a macro from the build, without which the file does not
 * compile.
 */
#include "front/help.h"

#include <string>

#include "platform/system.h"
#include "viewer/key_table.h"
#include "viewer/viewer.h"

#ifndef TARVENOX_VERSION
#error "the build defines TARVENOX_VERSION from the project's version"
#endif

void WriteHelp() {
  WriteUsage();
  WriteLine();
  WriteLine("On Linux:");
  WriteLine("  Quote the pattern, so that the shell hands it over as it stands:");
  WriteLine("    tarvenox 'pics/*.img' [palfile] [/e]");
  WriteLine("  Or name the files or folders to show, in order: tarvenox pics/*.img more/");
  // The key names come from the key table by action, so the help follows a change of keys there;
  // Ctrl+C and Alt+Enter are written out here and do not.
  WriteLine("  Keys: " + KeyNamesFor(KeyAction::Next) + " the next picture;");
  WriteLine("    " + KeyNamesFor(KeyAction::Back) + " the picture before;");
  WriteLine("    " + KeyNamesFor(KeyAction::Quit) + " quit; Ctrl+C quit at once;");
  WriteLine("    Alt+Enter full screen.");
  WriteLine("  tarvenox --check PATTERN [palfile] [/e]");
  WriteLine("    without a window: what the viewer would do with each match, and why.");
  WriteLine("  tarvenox --version    the version.");
  WriteLine("  man tarvenox          file names, palettes, the picture layout.");
}

void WriteVersion() {
  WriteLine(std::string("tarvenox ") + TARVENOX_VERSION);
}
