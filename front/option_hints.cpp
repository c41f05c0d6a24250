/*
 * Writes hints for words that look like options but are read as something else. WriteOptionHints
 * serves the three-word DOS form, where a word's place decides its meaning, and
 * WriteListOptionHints a list of files, where place does not matter. Both pass over a word that
 * names something on the host. The recognised options are those of CommandOf, while near misses
 * are looked up in the Options table.
 */
#include "front/option_hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "front/front_door.h"
#include "front/hint_line.h"
#include "platform/names/nearest_word.h"
#include "platform/names/printable.h"

namespace {

// The long and short forms of the front door's options, as they are suggested.
constexpr std::array<std::string_view, 5> Options = {"--help", "-h", "--version", "-V", "--check"};

// Asks CommandOf about the word alone, so a new front door command counts here without a change;
// it needs an entry in Options as well to be suggested for a misspelling.
bool IsOption(const std::string& word) {
  const FrontCommand command = CommandOf({word});
  return command != FrontCommand::Viewer && command != FrontCommand::Usage;
}

bool Exists(const std::string& path) {
  // Follows symbolic links: a directory counts as existing, a link whose target is gone does not.
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// What a word that starts with "-" on its own says about itself, after "is read as ...".
std::string Advice(const std::string& word) {
  // From the surest reading to the loosest: an exact option in the wrong place, then a misspelled
  // one, then a word starting with -e or -E, taken for the switch.
  if (IsOption(word)) return "; an option is read only as the first argument: tarvenox " + word;
  if (const std::optional<std::string_view> option = NearestOption(word)) {
    return "; did you mean tarvenox " + std::string(*option) + "?";
  }
  if (word.size() >= 2 && (word[1] == 'e' || word[1] == 'E')) return "; the switch is written /e";
  return "";
}

void WriteFirstArgumentHint(const std::vector<std::string>& arguments, std::string_view command,
                            std::ostream& hints) {
  // Needs at least one argument, which WriteOptionHints has checked.
  const std::string& word = arguments.front();
  hints << HintPrefix;
  if (word == "-") {
    hints << "- is read as the pattern: the pictures are read from files, never from standard"
             " input\n";
    return;
  }
  if (word == "--") {
    hints << "-- ends no options here: the first argument is the pattern, whatever it starts"
             " with";
    // With nothing after the -- there is no command to suggest, and arguments[1] would not exist.
    if (arguments.size() > 1) {
      hints << "; without it: "
            << CommandLine(command, arguments[1], {arguments.begin() + 2, arguments.end()});
    }
    hints << '\n';
    return;
  }
  hints << Printable(word) << " is not an option, so it is read as the pattern";
  const std::size_t equals = word.find('=');
  const std::optional<std::string_view> option = NearestOption(word);
  if (option && equals != std::string::npos) {
    // "--check=PATTERN": the option takes its words apart.
    std::vector<std::string> rest{word.substr(equals + 1)};
    // For "--chek=a.img /e" rest becomes "a.img", "/e", and the suggestion reads: tarvenox --check
    // a.img /e.
    rest.insert(rest.end(), arguments.begin() + 1, arguments.end());
    hints << "; did you mean "
          << CommandLine("tarvenox " + std::string(*option), rest.front(),
                         {rest.begin() + 1, rest.end()})
          << "?\n";
  } else if (option) {
    hints << "; did you mean tarvenox " << *option << "?\n";
  } else {
    hints << "; the options are --help, --version and --check\n";
  }
}

}  // namespace

std::optional<std::string_view> NearestOption(std::string_view word) {
  return NearestWord(word, Options);
}

bool WriteOptionHints(const std::vector<std::string>& arguments, std::string_view command,
                      std::ostream& hints) {
  if (arguments.empty()) return false;
  const std::string& first = arguments.front();
  // A host file of that name wins over the misspelled option, so a picture called -a.img gets no
  // hint.
  const bool firstIsOption = first.starts_with('-') && !IsOption(first) && !Exists(first);
  if (firstIsOption) WriteFirstArgumentHint(arguments, command, hints);
  // Past three words the texts below about a palette name and a third argument do not fit; the
  // result still tells the caller about the first word.
  if (arguments.size() > 3) return firstIsOption;
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& word = arguments[i];
    if (!word.starts_with('-') || Exists(word)) continue;
    hints << HintPrefix << Printable(word)
          << (i == 1 ? " is read as a palette name"
                     : " is ignored: the third argument is /e or nothing")
          << Advice(word) << '\n';
  }
  return firstIsOption;
}

void WriteListOptionHints(const std::vector<std::string>& arguments, std::ostream& hints) {
  for (const std::string& word : arguments) {
    // An exact option is skipped here too, so it gets no line even when it stands among the files.
    if (!word.starts_with('-') || IsOption(word) || Exists(word)) continue;
    hints << HintPrefix << Printable(word) << " is not an option, and among the files it names"
          << " nothing: it is ignored";
    if (const std::optional<std::string_view> option = NearestOption(word)) {
      hints << "; " << *option << " goes first, alone";
    }
    hints << '\n';
  }
}
