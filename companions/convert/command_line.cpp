/*
 * Turns the arguments into a ConvertCommand, or into a text and an exit status when there is
 * nothing to convert. CLI11 fills local variables first; then come the checks of stray words, of
 * options that exclude each other, of values, and last of the names given. With --out the function
 * returns early and leaves the direction to each file's contents. Otherwise the output's name
 * settles the direction, and options that belong only to the other one are refused. The first
 * fault met is the one reported.
 */
#include "companions/convert/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

#include "companions/common/stop_cleanup.h"
#include "companions/convert/colour_name.h"
#include "companions/convert/exit_status.h"
#include "platform/names/nearest_word.h"
#include "platform/names/printable.h"

namespace {

bool IsPngName(const std::string& name) {
  // A shorter name would make the subtraction below wrap round and substr throw. A bare ".png"
  // passes, and so does card.PNG, as the case is levelled.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  // The parameter is an unsigned char because tolower is undefined for the negative values a plain
  // char can give for bytes above 127.
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".png";
}

// Gives no command, only the reason on one line with ExitUsage. Printable goes over the whole
// reason because it often quotes what was typed.
ParsedCommandLine UsageError(const std::string& what) {
  return {std::nullopt, "tarvenox-convert: " + Printable(what) + " (see --help)\n", ExitUsage};
}

// The line for a word that looks like an option and is none of `app`'s.
ParsedCommandLine UnknownOption(const CLI::App& app, const std::string& word) {
  std::vector<std::string> names;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& name : option->get_lnames()) names.push_back("--" + name);
    for (const std::string& name : option->get_snames()) names.push_back("-" + name);
  }
  // These are views into the strings of `names`, so they are taken only once that vector has
  // stopped growing, and it must outlive them.
  const std::vector<std::string_view> words(names.begin(), names.end());
  const std::optional<std::string_view> nearest = NearestWord(word, words);
  return UsageError(word + ": not an option" +
                    (nearest ? "; did you mean " + std::string(*nearest) + "?" : std::string()));
}

// A side of 1 to 65535 pixels, in decimal digits only.
std::optional<std::uint32_t> Side(const std::string& text) {
  // Digits alone keep out signs and spaces, and at most five of them keep stoul from overflowing.
  // 99999 gets past this test and fails the range below; 00320 is taken as 320.
  if (text.empty() || text.size() > 5 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  const unsigned long value = std::stoul(text);
  if (value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

// A command comes back only with status 0 and an empty text. Help and version also give status 0,
// but with their text and no command, so a caller must look at the command and not at the status
// alone.
ParsedCommandLine ParseConvertCommandLine(int argc, const char* const* argv) {
  CLI::App app(
      "Makes a picture and its palette file from an image, or an indexed PNG from a picture in "
      "the colours the viewer shows it in. For one file the output's name tells the direction: "
      "a .png (or - for standard output) is made from a picture; - as INPUT is standard input. "
      "With --out, each file (or each image and picture of a folder) becomes NAME.IMG or "
      "NAME.png in DIR, as its contents tell. No file is replaced without --force.",
      "tarvenox-convert");
  app.set_version_flag("-V,--version", "tarvenox-convert " TARVENOX_VERSION);
  app.footer(ExitStatusHelp());
  app.get_formatter()->column_width(26);
  ConvertCommand command;
  std::vector<std::string> files;
  app.add_option("FILES", files,
                 "INPUT OUTPUT: an image such as photo.png and PHOTO.IMG (its palette PHOTO.PAL "
                 "beside it), or a picture such as CARD.IMG and card.png; or INPUT... with --out");
  // Options are read into locals because some, such as --ega and --force, are copied into the
  // option sets of both directions after parsing.
  std::string out;
  std::string output;
  bool ega = false;
  bool dither = false;
  bool fit = false;
  bool aspect = false;
  bool screen = false;
  bool force = false;
  std::string palette;
  std::string size;
  std::string width;
  std::string background;
  app.add_option("-o,--output", output, "one file: the OUTPUT, after INPUT alone")
      ->type_name("OUTPUT");
  app.add_option("--out", out, "many files or folders: the directory their outputs go into")
      ->type_name("DIR");
  app.add_flag("--dos-names", command.dosNames,
               "with --out: unique 8.3 names for the outputs, for a DOS disk");
  // The range check turns away -j 0 while parsing, as a usage error.
  app.add_option("-j,--jobs", command.jobs, "with --out: conversions at once (default: the cores)")
      ->type_name("N")
      ->check(CLI::Range(1, MaxWorkers));
  app.add_flag("--ega", ega,
               "the EGA mode: a 17-byte palette of 16 of the 64 EGA colours, its tall pixels");
  app.add_flag("--dither", dither, "to a picture: Floyd-Steinberg dithering");
  app.add_flag("--fit", fit,
               "to a picture: scale an image too big for one down to the largest size");
  app.add_option("--size", size, "to a picture: the largest size within WxH, the aspect kept")
      ->type_name("WxH");
  app.add_option("--width", width, "to a picture: W pixels wide, the height by the aspect")
      ->type_name("W");
  app.add_option("--background", background,
                 "to a picture: what see-through pixels are laid over (#RRGGBB or a name; "
                 "default grey, #808080)")
      ->type_name("COLOUR");
  app.add_flag("--force", force,
               "replace an existing output (picture, palette file or PNG), and a palette file "
               "another picture shows in");
  app.add_flag("-v,--verbose", command.verbose,
               "say the notes and the summary when all went well too (as on a terminal)");
  app.add_option("--palette", palette, "to PNG: this palette file, not the picture's own")
      ->type_name("P.PAL");
  app.add_flag("--aspect", aspect,
               "to PNG: with --ega, rows repeated as the 4:3 screen shows them");
  app.add_flag("--screen", screen, "to PNG: the whole screen the viewer shows, panel included");

  // Words that look like options and are none come back, to be answered with the nearest.
  app.allow_extras();
  // In CLI11 the help and version exceptions derive from ParseError, so they must be caught before
  // it; otherwise --help would be answered as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, app.help(), 0};
  } catch (const CLI::CallForVersion&) {
    return {std::nullopt, std::string("tarvenox-convert ") + TARVENOX_VERSION + "\n", 0};
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }
  // The size test lets a lone - through, since that names a standard stream. The whole list is
  // searched for options first, so a mistyped one gets its suggestion even when another stray word
  // stands before it.
  for (const std::string& extra : app.remaining()) {
    if (extra.size() > 1 && extra.front() == '-') return UnknownOption(app, extra);
  }
  if (!app.remaining().empty()) return UsageError(app.remaining().front() + ": not expected");

  ToPictureOptions& toPicture = command.toPicture;
  toPicture.ega = ega;
  toPicture.dither = dither;
  toPicture.fit = fit;
  toPicture.force = force;
  // Counts how many of the three were given: --fit with --width makes 2 and is refused.
  if ((fit ? 1 : 0) + (size.empty() ? 0 : 1) + (width.empty() ? 0 : 1) > 1) {
    return UsageError("--fit, --size and --width: one of them");
  }
  if (!size.empty()) {
    // 320x200 is split at the first x into 320 and 200. With no x both sides stay empty; in
    // 320x200x2 the second part is 200x2, which fails the digits test.
    const std::size_t x = size.find_first_of("xX");
    const auto w = x == std::string::npos ? std::nullopt : Side(size.substr(0, x));
    const auto h = x == std::string::npos ? std::nullopt : Side(size.substr(x + 1));
    if (!w || !h) return UsageError("--size " + size + ": not a size such as 320x200");
    toPicture.size = AskedSize{*w, *h};
  }
  if (!width.empty()) {
    const auto w = Side(width);
    if (!w) return UsageError("--width " + width + ": not a width of 1 to 65535 pixels");
    // Height 0 means that the height follows from the aspect. It cannot be confused with a --size,
    // as Side never returns 0.
    toPicture.size = AskedSize{*w, 0};
  }
  if (!background.empty()) {
    const auto colour = ParseColour(background);
    if (!colour) {
      return UsageError("--background " + background +
                        ": not a colour such as #RRGGBB, RRGGBB, black or white");
    }
    toPicture.background = *colour;
  }
  PictureToPngOptions& png = command.toPng;
  // Set only when given, so that the picture's own palette stays the default.
  if (!palette.empty()) png.palette = palette;
  png.ega = ega;
  png.aspect = aspect;
  png.screen = screen;
  png.force = force;
  // --ega and --force are left out because both directions take them; toPicture.size covers --size
  // and --width alike. The value is used only once the direction is known to be PNG.
  const bool toPictureOnly = dither || fit || toPicture.size || !background.empty();

  if (!output.empty()) {
    if (!out.empty()) return UsageError("-o is for one file, --out DIR for many: one of them");
    if (files.size() != 1) {
      return UsageError("-o " + output + ": give one INPUT before it, or INPUT... --out DIR");
    }
    // From here on INPUT -o OUTPUT is the same as INPUT OUTPUT, and goes through the same checks.
    files.push_back(output);
  }
  if (!out.empty()) {
    if (files.empty()) return UsageError("--out " + out + ": no INPUT to convert into it");
    if (std::find(files.begin(), files.end(), "-") != files.end()) {
      return UsageError("- (standard input) is for one file, not with --out");
    }
    // Each file's options are those of its direction.
    command.inputs = files;
    command.outDirectory = out;
    // The direction is not set on this path, and options of both directions may stand together: in
    // one batch --dither serves the images and --palette the pictures.
    return {command, "", 0};
  }
  if (command.dosNames || command.jobs) return UsageError("--dos-names and -j are for --out DIR");
  if (files.size() != 2) {
    return UsageError(files.size() < 2 ? "give INPUT and OUTPUT, or INPUT... --out DIR"
                                       : "more than INPUT and OUTPUT: for many, use --out DIR");
  }
  command.input = files[0];
  command.output = files[1];

  // The output's name tells the direction: a .png, or standard output, is made from a
  // picture; anything else is a picture made from an image, whose format its contents tell.
  // A picture is never written to standard output: it needs its palette file beside it.
  const bool toPng = command.output == "-" || IsPngName(command.output);
  // Must come before the next test, which photo.png with - would also meet, and whose message
  // about two names ending in .png would not fit.
  if (command.output == "-" && IsPngName(command.input)) {
    return UsageError(
        "- (standard output) takes a PNG made from a picture; a picture needs its "
        "palette file beside it, so name the picture as OUTPUT");
  }
  if (toPng && IsPngName(command.input)) {
    return UsageError("both names end in .png: one must be a picture");
  }
  if (!toPng) {
    // An option that would have no effect is refused rather than ignored, here and in the other
    // branch: PHOTO.IMG as OUTPUT with --aspect ends in a usage error.
    if (!palette.empty() || aspect || screen) {
      return UsageError("--palette, --aspect and --screen are for a picture to PNG");
    }
    command.direction = ConvertCommand::Direction::ImageToPicture;
  } else {
    if (toPictureOnly) {
      return UsageError(
          "--dither, --fit, --size, --width and --background are for an image to picture");
    }
    // Standard input is otherwise a valid INPUT for a PNG; only --screen rules it out.
    if (screen && command.input == "-") {
      return UsageError("--screen needs the picture in a file, not on standard input");
    }
    command.direction = ConvertCommand::Direction::PictureToPng;
  }
  return {command, "", 0};
}
