// tarvenox-thumbnailer -s SIZE INPUT OUTPUT.png: a file manager's thumbnailer for pictures.
// Disk images share the pictures' *.img, so whatever is no picture is refused after a stat
// and 4 bytes, with status 1 and no output.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <new>

#include "companions/common/failure.h"
#include "companions/common/output_file.h"
#include "companions/common/standard_output.h"
#include "companions/thumbnailer/thumbnail.h"
#include "platform/names/printable.h"

// Makes one thumbnail per run: parses the command line, builds the PNG in memory and hands its
// bytes over for the output file. The parse has a try block of its own, so that a bad command line
// ends with status 2 and a failed run with 1. Error texts can repeat words of the command line, so
// they pass through Printable on their way to the terminal.
int main(int argc, char** argv) {
  CLI::App app("Writes a PNG thumbnail of a picture for a file manager.", "tarvenox-thumbnailer");
  app.set_version_flag("-V,--version", "tarvenox-thumbnailer " TARVENOX_VERSION);
  int size = 128;
  std::string input;
  std::string output;
  app.add_option("-s,--size", size, "the largest width and height")
      ->check(CLI::Range(1, MaxThumbnailSize));
  app.add_option("INPUT", input, "the picture")->required();
  app.add_option("OUTPUT", output, "the thumbnail, a PNG")->required();
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // Help and version arrive as exceptions derived from CLI::ParseError, so their handlers stand
    // before its own; after it, they would end with status 2.
    std::fputs(app.help().c_str(), stdout);
    return StandardOutputWritten("tarvenox-thumbnailer") ? 0 : 1;
  } catch (const CLI::CallForVersion&) {
    std::puts("tarvenox-thumbnailer " TARVENOX_VERSION);
    return StandardOutputWritten("tarvenox-thumbnailer") ? 0 : 1;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "tarvenox-thumbnailer: %s (see --help)\n",
                 Printable(error.what()).c_str());
    return 2;
  }
  try {
    RefuseSameFile(input, output);
    // The thumbnail is an argument, so it is complete before WriteIntoOutputFile is entered: a
    // picture that fails never gets that far.
    WriteIntoOutputFile(output, MakeThumbnail(input, size));
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tarvenox-thumbnailer: %s\n", Printable(failure.what()).c_str());
  } catch (const std::bad_alloc&) {
    // Fixed text, as Printable would need memory to build its string.
    std::fprintf(stderr, "tarvenox-thumbnailer: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarvenox-thumbnailer: %s\n", Printable(error.what()).c_str());
  }
  return 1;
}
