// What `tarvenox --help` and `tarvenox --version` print.
#pragma once

// The viewer's usage text, then what a Linux user needs besides.
void WriteHelp();
// "tarvenox X.Y.Z", the project's version.
void WriteVersion();
