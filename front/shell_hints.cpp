/*
 * Explains command lines that the shell or the limits of the DOS form have turned into something
 * other than what was meant. WriteArgumentHints looks at the words as they arrived, going from
 * causes that explain the whole line to those of single words. WritePaletteHint compares the typed
 * palette with the globals the viewer's reading has set, so it has to run after ReadCommandLine.
 * WriteNoMatchHint belongs after a search that found nothing. The code here asks the host through
 * stat and writes to the hints stream, and leaves the arguments and the viewer's globals as they
 * are.
 */
#include "front/shell_hints.h"

#include <sys/stat.h>

#include <algorithm>

#include "front/hint_line.h"
#include "front/long_names.h"
#include "front/option_hints.h"
#include "platform/adapter/palette_file.h"
#include "platform/dos/arguments.h"
#include "platform/dos/host_paths.h"
#include "platform/names/names.h"
#include "platform/names/own_palette.h"
#include "platform/names/printable.h"
#include "platform/system.h"
#include "viewer/viewer.h"

namespace {

// Nothing when the path is empty or stat fails for whatever reason, so callers cannot tell a
// missing file from one out of reach. Links are followed: a link to a picture counts as a regular
// file.
std::optional<struct stat> HostStat(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

// Folds ASCII letters only, so the result does not depend on the locale and other bytes stay as
// they are.
std::string FoldedUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Keeps the trailing slash, so that a name can be appended directly and the size of the result is
// where the name starts: "pics/" for "pics/a.img", empty for "a.img". The result is a view into
// the path and must not outlive it.
std::string_view DirectoryOf(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// The extension after the last dot of the name, or nothing.
std::optional<std::string_view> ExtensionOf(std::string_view path) {
  const std::string_view name = path.substr(DirectoryOf(path).size());
  const std::size_t dot = name.rfind('.');
  // A dot at the start marks a dot file, not an extension: ".pal" has none. "a." has an empty one,
  // which differs from having none.
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

// A file the shell put in the palette's place: a regular file that is no palette, neither by
// its extension nor by the length of either palette form (no picture is 17 or 48 bytes long).
bool IsPictureLike(const std::string& path) {
  // A palette name that is no path from the current directory finds no file here and so is not
  // taken for a picture.
  const std::optional<struct stat> info = HostStat(path);
  if (!info || !S_ISREG(info->st_mode)) return false;
  const std::optional<std::string_view> extension = ExtensionOf(path);
  if (extension && FoldedUpper(*extension) == "PAL") return false;
  return !IsPaletteFileLength(static_cast<std::uint64_t>(info->st_size));
}

bool IsRegularFile(const std::string& path) {
  const std::optional<struct stat> info = HostStat(path);
  return info && S_ISREG(info->st_mode);
}

// The pattern that the shell's names came from, as near as their common directory and
// extension tell it.
std::string PatternBehind(const std::vector<std::string>& names) {
  const std::string_view directory = DirectoryOf(names.front());
  const bool oneDirectory = std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    return DirectoryOf(name) == directory;
  });
  const std::optional<std::string_view> extension = ExtensionOf(names.front());
  const bool oneExtension = std::all_of(names.begin(), names.end(), [&](const std::string& name) {
    const std::optional<std::string_view> other = ExtensionOf(name);
    return other.has_value() == extension.has_value() &&
           (!other || FoldedUpper(*other) == FoldedUpper(*extension));
  });
  // With names from several directories no single pattern covers them all, and the first name's
  // directory stands in.
  std::string pattern(oneDirectory ? directory : DirectoryOf(names.front()));
  if (!oneExtension) return pattern + "*.*";
  return pattern + (extension ? "*." + std::string(*extension) : "*");
}

// More names than the command line has places for, or a picture where the palette goes (or
// any file where only the switch goes): the shell expanded the pattern before the program saw
// it.
bool WriteExpansionHint(const std::vector<std::string>& arguments, std::string_view command,
                        std::ostream& hints) {
  // The size tests come before the indexing, so a short command line never reads past its end.
  const bool expanded = arguments.size() > 3 ||
                        (arguments.size() >= 2 && IsPictureLike(arguments[1])) ||
                        (arguments.size() >= 3 && IsRegularFile(arguments[2]));
  if (!expanded) return false;
  std::vector<std::string> names;
  std::vector<std::string> rest;
  // Words that exist on the host count as the shell's names, the others as typed by the user. Both
  // keep their order: "a.img b.img /e", with no file /e on the host, leaves /e to be repeated
  // after the suggested pattern.
  for (const std::string& argument : arguments) {
    (HostStat(argument) ? names : rest).push_back(argument);
  }
  // One existing name or none says too little to work a pattern out of, so the first argument is
  // repeated as it came.
  if (names.size() < 2) {
    hints << HintPrefix << arguments.size()
          << " arguments arrived, and only three are read (the pattern, a palette, /e); if the"
             " shell expanded the pattern, quote it: "
          << CommandLine(command, arguments.front(), {}) << '\n';
    return true;
  }
  hints << HintPrefix << "the shell expanded the pattern: " << names.size()
        << " names arrived, and only the first is the pattern; quote it instead: "
        << CommandLine(command, PatternBehind(names), rest) << '\n';
  return true;
}

void WriteDirectoryHint(const std::vector<std::string>& arguments, std::string_view command,
                        std::ostream& hints) {
  // Needs at least one argument, as WriteArgumentHints makes sure.
  const std::optional<struct stat> info = HostStat(arguments.front());
  if (!info || !S_ISDIR(info->st_mode)) return;
  std::string pattern = arguments.front();
  if (!pattern.ends_with('/')) pattern += '/';
  pattern += "*.*";
  hints << HintPrefix << Printable(arguments.front())
        << " is a directory, not a pattern; for the pictures in it: "
        << CommandLine(command, pattern, {arguments.begin() + 1, arguments.end()}) << '\n';
}

void WriteSlashHints(const std::vector<std::string>& arguments, std::ostream& hints) {
  // Starts after the pattern and ends with the third word, the last one the DOS form reads.
  for (std::size_t i = 1; i < arguments.size() && i < 3; ++i) {
    const std::string& argument = arguments[i];
    // A plain /e gets no line unless the host has something at that path; what matters here is an
    // absolute path given as a palette.
    if (!argument.starts_with('/') || !HostStat(argument)) continue;
    hints << HintPrefix << Printable(argument)
          << (IsEgaSwitch(argument) ? " counts as the /e switch" : " is ignored")
          << ": an argument that starts with \"/\" is the switch or nothing. A palette is named"
             " by its name alone";
    if (IsRegularFile(argument)) {
      // Only a regular file can be the palette meant, so a directory gets the sentence without a
      // name in brackets.
      const std::string_view name = std::string_view(argument).substr(DirectoryOf(argument).size());
      hints << " (" << Printable(ShellWord(name)) << ")";
    }
    hints << " and looked for in each picture's directory\n";
  }
}

// A pattern without wildcards that names an existing host file the search never finds: a dot
// file, or one that is no regular file (a pipe from the shell's <(...), a device).
void WriteUnseenFileHint(std::string_view pattern, std::ostream& hints) {
  // With a wildcard the pattern names no single file whose kind could be the reason.
  if (pattern.find_first_of("*?") != std::string_view::npos) return;
  const std::optional<struct stat> info = HostStat(HostPath(pattern));
  if (!info || S_ISDIR(info->st_mode)) return;  // a directory has had its hint
  const std::size_t directoryLength = DirectoryPartLength(pattern);
  const std::string_view name = pattern.substr(directoryLength);
  if (S_ISREG(info->st_mode)) {
    if (!name.starts_with('.')) return;
    hints << HintPrefix << Printable(name) << " is a dot file, which the search never sees";
    const std::string_view visible = name.substr(name.find_first_not_of('.'));
    if (name.find_first_not_of('.') != std::string_view::npos) {
      const std::string link =
          std::string(pattern.substr(0, directoryLength)) + std::string(visible);
      // The link's target is the bare name because a symbolic link is resolved from its own
      // directory: for "pics/.cat.img" the command is ln -s .cat.img pics/cat.img.
      hints << "; a link to it under a name without the dot is found: ln -s "
            << Printable(ShellWord(name)) << ' ' << Printable(ShellWord(link));
    }
    hints << '\n';
    return;
  }
  // Directories and regular files have returned above, so only the special kinds are left to name.
  const char* kind = S_ISFIFO(info->st_mode)                            ? "a pipe"
                     : S_ISCHR(info->st_mode) || S_ISBLK(info->st_mode) ? "a device"
                     : S_ISSOCK(info->st_mode)                          ? "a socket"
                                                                        : "no regular file";
  hints << HintPrefix << Printable(pattern) << " is " << kind
        << ", and only regular files are found; save the picture into a file first\n";
}

}  // namespace

void WritePaletteHint(std::ostream& hints) {
  const std::vector<std::string> words = ArgumentWords();
  // More words than three: the shell expanded something, and its hint says so.
  if (words.size() < 2 || words.size() > 3) return;
  const std::string& argument = words[1];
  // These words have hints elsewhere: a slash in WriteSlashHints, a dash in WriteOptionHints, a
  // picture in WriteExpansionHint.
  if (argument.starts_with('/') || argument.starts_with('-') || IsPictureLike(argument)) return;
  const std::string written = argument.substr(DirectoryPartLength(argument));
  const std::string meant = GivenPaletteName(written);
  // The name made from the whole typed word is the one the viewer will look for, so nothing was
  // lost on the way.
  if (PaletteName == meant) return;
  std::vector<std::string> reasons;
  if (SecondArg != argument) {
    reasons.push_back("only 12 characters of the argument are read (" + Printable(SecondArg) + ")");
  }
  // Applies the palette naming to the argument as already cut. A difference that remains comes
  // from shortening the name itself, so the two cuts are reported as separate reasons.
  const std::string cutName = SecondArg.substr(DirectoryPartLength(SecondArg));
  if (PaletteName != GivenPaletteName(cutName)) {
    reasons.emplace_back("a name keeps 8 characters, a dot and 3 more");
  }
  if (written.size() != argument.size()) reasons.emplace_back("a directory is never read");
  hints << HintPrefix << "the palette " << Printable(argument) << " is looked for as "
        << Printable(PaletteName) << ": ";
  for (std::size_t i = 0; i < reasons.size(); ++i) {
    // The first reason has nothing before it, the last one " and " and one between them a comma:
    // "a and b", or "a, b and c".
    hints << (i == 0 ? "" : i + 1 == reasons.size() ? " and " : ", ") << reasons[i];
  }
  hints << "; ";
  // Naming the palette alone helps only if its full name fits DOS; otherwise it would be cut
  // again, and the file needs another name.
  if (IsDosName(meant)) {
    hints << "name the palette alone, " << Printable(ShellWord(written))
          << ": it is looked for in each picture's directory\n";
  } else {
    hints << "DOS cannot hold the name " << Printable(meant)
          << ": give the palette one of 8 characters, a dot and 3 more, in each picture's"
             " directory\n";
  }
}

// The order matters. A first word misread as an option, or a pattern the shell expanded, explains
// the whole line, and either ends the hints, as the later ones would judge words that are not in
// their intended places. The directory and slash hints concern different words, so both may be
// written.
void WriteArgumentHints(const std::vector<std::string>& arguments, std::string_view command,
                        std::ostream& hints) {
  if (arguments.empty()) return;
  if (WriteOptionHints(arguments, command, hints)) return;
  if (WriteExpansionHint(arguments, command, hints)) return;
  WriteDirectoryHint(arguments, command, hints);
  WriteSlashHints(arguments, hints);
}

void WriteNoMatchHint(std::string_view pattern, std::string_view checkCommand,
                      std::ostream& hints) {
  const PathParts parts = SplitPath(pattern);
  // The directory is taken off by its length, which leaves the name part exactly as it was typed.
  const std::string_view namePattern = pattern.substr(parts.directory.size());
  const std::optional<std::string> name = FirstUnheldMatch(HostPath(parts.directory), namePattern);
  // A long name that would have matched is the first explanation tried; the kind of file is looked
  // at only when there is none.
  if (!name) {
    WriteUnseenFileHint(pattern, hints);
    return;
  }
  hints << HintPrefix << Printable(*name)
        << " would match, but DOS cannot hold that name (at most 8 characters, a dot and 3 more,"
           " no blanks), so the search does not see it";
  // The check passes no command of its own, so its hint does not send the user back to the check.
  if (!checkCommand.empty()) {
    hints << "; " << checkCommand << ' ' << Printable(ShellWord(pattern)) << " shows what is found";
  }
  hints << '\n';
}
