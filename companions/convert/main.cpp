// tarvenox-convert: PNG to picture and palette file, picture to indexed PNG.
#include <cstdio>
#include <exception>
#include <new>

#include "companions/common/failure.h"
#include "companions/common/standard_output.h"
#include "companions/convert/command_line.h"

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseConvertCommandLine(argc, argv);
  if (!parsed.command) {
    std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
    if (parsed.status == 0 && !StandardOutputWritten("tarvenox-convert")) return 1;
    return parsed.status;
  }
  const ConvertCommand& command = *parsed.command;
  try {
    const std::vector<std::string> notes =
        command.direction == ConvertCommand::Direction::ImageToPicture
            ? ConvertImageToPicture(command.input, command.output, command.toPicture)
            : ConvertPictureToPng(command.input, command.output, command.toPng);
    for (const std::string& note : notes)
      std::fprintf(stderr, "tarvenox-convert: %s\n", note.c_str());
    return 0;
  } catch (const Failure& failure) {
    std::fprintf(stderr, "tarvenox-convert: %s\n", failure.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tarvenox-convert: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarvenox-convert: %s\n", error.what());
  }
  return 1;
}
