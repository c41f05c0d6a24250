// Host names and arguments as they are written into a line of text on a terminal.
#pragma once

#include <string>
#include <string_view>

// `text` with control characters, and bytes that are not part of valid UTF-8, written as \xNN,
// so that a name of any bytes stays on its own line and shows what it holds.
std::string Printable(std::string_view text);

// `text` as a shell word: as it stands when it holds nothing the shell would act on, in single
// quotes otherwise.
std::string ShellWord(std::string_view text);
