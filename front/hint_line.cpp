#include "front/hint_line.h"

#include "platform/names/printable.h"

std::string CommandLine(std::string_view command, const std::string& pattern,
                        const std::vector<std::string>& rest) {
  std::string line(command);
  // Appended piece by piece: `" " + string` trips GCC 12's -Wrestrict false alarm at -O3.
  auto append = [&line](const std::string& word) {
    line += ' ';
    line += Printable(ShellWord(word));
  };
  append(pattern);
  for (const std::string& word : rest) append(word);
  return line;
}
