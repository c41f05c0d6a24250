#include "companions/convert/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>

namespace {

bool IsPngName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return end == ".png";
}

ParsedCommandLine UsageError(const std::string& what) {
  return {std::nullopt, "tarvenox-convert: " + what + " (see --help)\n", 2};
}

}  // namespace

ParsedCommandLine ParseConvertCommandLine(int argc, const char* const* argv) {
  CLI::App app(
      "Makes a picture and its palette file from an image, or an indexed PNG from a picture in "
      "the colours the viewer shows it in. The output's name tells the direction: a .png is "
      "made from a picture.",
      "tarvenox-convert");
  app.set_version_flag("-V,--version", "tarvenox-convert " TARVENOX_VERSION);
  app.get_formatter()->column_width(24);
  ConvertCommand command;
  app.add_option("INPUT", command.input,
                 "an image such as photo.png, or a picture such as CARD.IMG")
      ->required();
  app.add_option("OUTPUT", command.output,
                 "PHOTO.IMG (its palette PHOTO.PAL beside it), or card.png")
      ->required();
  bool ega = false;
  bool dither = false;
  bool fit = false;
  bool aspect = false;
  bool screen = false;
  bool force = false;
  std::string palette;
  app.add_flag("--ega", ega,
               "the EGA mode: a 17-byte palette of 16 of the 64 EGA colours, its tall pixels");
  app.add_flag("--dither", dither, "to a picture: Floyd-Steinberg dithering");
  app.add_flag("--fit", fit, "to a picture: scale a PNG too big for one down to the largest size");
  app.add_flag("--force", force,
               "to a picture: replace a palette file even when another picture shows in it");
  app.add_option("--palette", palette, "to PNG: this palette file, not the picture's own")
      ->type_name("P.PAL");
  app.add_flag("--aspect", aspect,
               "to PNG: with --ega, rows repeated as the 4:3 screen shows them");
  app.add_flag("--screen", screen, "to PNG: the whole screen the viewer shows, panel included");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, app.help(), 0};
  } catch (const CLI::CallForVersion&) {
    return {std::nullopt, std::string("tarvenox-convert ") + TARVENOX_VERSION + "\n", 0};
  } catch (const CLI::ParseError& error) {
    return UsageError(error.what());
  }

  // The output's name tells the direction: a .png is made from a picture, anything else is a
  // picture made from an image, whose format its contents tell.
  const bool toPng = IsPngName(command.output);
  if (toPng && IsPngName(command.input)) {
    return UsageError("both names end in .png: one must be a picture");
  }
  if (!toPng) {
    if (!palette.empty() || aspect || screen) {
      return UsageError("--palette, --aspect and --screen are for a picture to PNG");
    }
    command.direction = ConvertCommand::Direction::ImageToPicture;
    command.toPicture.ega = ega;
    command.toPicture.dither = dither;
    command.toPicture.fit = fit;
    command.toPicture.force = force;
  } else {
    if (dither || fit || force) {
      return UsageError("--dither, --fit and --force are for a PNG to picture");
    }
    command.direction = ConvertCommand::Direction::PictureToPng;
    if (!palette.empty()) command.toPng.palette = palette;
    command.toPng.ega = ega;
    command.toPng.aspect = aspect;
    command.toPng.screen = screen;
  }
  return {command, "", 0};
}
