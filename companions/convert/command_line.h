// tarvenox-convert's command line: one file, its direction by the file names (the .png one is
// the PNG, `-` standard input or output), or many into a directory, each one's direction by
// its contents; the options of each direction, --help and --version.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "companions/convert/image_to_picture.h"
#include "companions/convert/picture_to_png.h"

struct ConvertCommand {
  enum class Direction { ImageToPicture, PictureToPng };
  Direction direction = Direction::ImageToPicture;
  std::string input;   // `-`: standard input
  std::string output;  // `-`: standard output
  // Many files: `inputs` into `outDirectory`, which is set only for this form.
  std::vector<std::string> inputs;
  std::optional<std::string> outDirectory;
  bool dosNames = false;  // unique 8.3 names for the outputs
  bool verbose = false;   // say the notes and the summary when all went well too
  unsigned jobs = 0;      // conversions at once; 0 for one on each core the process may use
  ToPictureOptions toPicture;
  PictureToPngOptions toPng;
};

// A command to carry out, or else the text to print and the status to end with: 0 after
// --help or --version (on standard output), ExitUsage after a usage error (one line, standard
// error).
struct ParsedCommandLine {
  std::optional<ConvertCommand> command;
  std::string text;
  int status = 0;
};
ParsedCommandLine ParseConvertCommandLine(int argc, const char* const* argv);
