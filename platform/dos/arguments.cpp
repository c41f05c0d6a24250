#include "platform/dos/arguments.h"

#include "platform/machine/machine.h"
#include "platform/system.h"

namespace {
// An argument is a run of characters above code 32; a word of blanks and control characters
// only is no argument.
bool IsArgument(const std::string& word) {
  for (unsigned char c : word) {
    if (c > 32) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> ArgumentWords() {
  std::vector<std::string> words;
  for (const std::string& word : TheMachine().setup.arguments) {
    if (IsArgument(word)) words.push_back(word);
  }
  return words;
}

int ArgumentCount() {
  return static_cast<int>(ArgumentWords().size());
}

std::string Argument(int n) {
  std::vector<std::string> words = ArgumentWords();
  if (n < 1 || n > static_cast<int>(words.size())) return {};
  return words[n - 1];
}
