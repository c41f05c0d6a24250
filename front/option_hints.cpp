/*
 * Explains, one line per word, how the command line took words that look like options but are not.
 * Words that CommandOf accepts and words that name existing files are told apart first; the rest
 * are compared with the known options by NearestOption, whose answer shapes the advice. The
 * pattern form and the list form have separate entry points, since a word's position matters only
 * in the first.
 */
#include "front/option_hints.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>

#include "front/front_door.h"
#include "front/hint_line.h"
#include "front/printable.h"

namespace {

// The long and short forms of the front door's options, as they are suggested.
constexpr std::array<std::string_view, 5> Options = {"--help", "-h", "--version", "-V", "--check"};

// Asks CommandOf about the word as if it stood alone, so the two cannot disagree. A blank word
// comes back as Usage and is no option.
bool IsOption(const std::string& word) {
  const FrontCommand command = CommandOf({word});
  return command != FrontCommand::Viewer && command != FrontCommand::Usage;
}

bool Exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

char Folded(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Folded(x) == Folded(y); });
}

// The number of letters to insert, delete or replace to turn `a` into `b`.
std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the usual distance table is enough: before step i, row[j] holds the cost of turning
  // the first i - 1 letters of `a` into the first j of `b`.
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      // Here row[j] is still the previous row's value, row[j - 1] is already this row's, and
      // `diagonal` is the previous row's value at j - 1, saved before it was overwritten.
      row[j] = std::min(
          {row[j] + 1, row[j - 1] + 1, diagonal + (Folded(a[i - 1]) == Folded(b[j - 1]) ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// What a word that starts with "-" on its own says about itself, after "is read as ...".
std::string Advice(const std::string& word) {
  // The exact test goes first because NearestOption returns exact options too, and would ask "did
  // you mean" about a word that is only misplaced.
  if (IsOption(word)) return "; an option is read only as the first argument: tarvenox " + word;
  if (const std::optional<std::string_view> option = NearestOption(word)) {
    return "; did you mean tarvenox " + std::string(*option) + "?";
  }
  // "-e" gets here because NearestOption gives nothing for so short a word.
  if (word.size() >= 2 && (word[1] == 'e' || word[1] == 'E')) return "; the switch is written /e";
  return "";
}

void WriteFirstArgumentHint(const std::vector<std::string>& arguments, std::string_view command,
                            std::ostream& hints) {
  // The caller has made sure that there is a first argument.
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
    // For "--chek=*.img /e" `rest` becomes "*.img", "/e", and the suggestion is tarvenox --check
    // with those words after it. `rest` holds at least the text after "=", even if empty, so
    // front() is valid.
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
  const std::string_view key = word.substr(0, word.find('='));
  // A match but for case wins before any distance is measured; it is also the only way to reach
  // the short forms, as with "-H".
  for (std::string_view option : Options) {
    if (EqualFolded(key, option)) return option;
  }
  // Two-character words lie within a letter or two of each other, so distance would say nothing
  // about them.
  if (key.size() <= 2) return std::nullopt;
  std::optional<std::string_view> nearest;
  // Starting at 3 accepts distances up to 2. The comparison is strict, so on a tie the earlier
  // option stays.
  std::size_t nearestDistance = 3;
  for (std::string_view option : Options) {
    if (option.size() <= 2) continue;
    // "--vers" for "--version", as other programs take the start of a long option.
    const std::size_t distance =
        option.size() > key.size() && EqualFolded(option.substr(0, key.size()), key)
            ? 0
            : EditDistance(key, option);
    // "--vers" is 3 insertions from "--version" and would be refused on distance; as a start of
    // it, it counts as 0.
    if (distance < nearestDistance) {
      nearest = option;
      nearestDistance = distance;
    }
  }
  return nearest;
}

bool WriteOptionHints(const std::vector<std::string>& arguments, std::string_view command,
                      std::ostream& hints) {
  if (arguments.empty()) return false;
  const std::string& first = arguments.front();
  const bool firstIsOption = first.starts_with('-') && !IsOption(first) && !Exists(first);
  if (firstIsOption) WriteFirstArgumentHint(arguments, command, hints);
  // Past three words only the first is judged, since the places of palette name and switch no
  // longer apply.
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
    // Unlike the pattern form, the first word gets no special treatment here.
    if (!word.starts_with('-') || IsOption(word) || Exists(word)) continue;
    hints << HintPrefix << Printable(word) << " is not an option, and among the files it names"
          << " nothing: it is ignored";
    if (const std::optional<std::string_view> option = NearestOption(word)) {
      hints << "; " << *option << " goes first, alone";
    }
    hints << '\n';
  }
}
