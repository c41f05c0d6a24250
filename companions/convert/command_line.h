// tarvenox-convert's command line: the direction by the file names (the .png one is the PNG),
// the options of each direction, --help and --version.
#pragma once

#include <optional>
#include <string>

#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"

struct ConvertCommand {
  enum class Direction { ImageToPicture, PictureToPng };
  Direction direction = Direction::ImageToPicture;
  std::string input;
  std::string output;
  ToPictureOptions toPicture;
  PictureToPngOptions toPng;
};

// A command to carry out, or else the text to print and the status to end with: 0 after
// --help or --version (on standard output), 2 after a usage error (one line, standard error).
struct ParsedCommandLine {
  std::optional<ConvertCommand> command;
  std::string text;
  int status = 0;
};
ParsedCommandLine ParseConvertCommandLine(int argc, const char* const* argv);
