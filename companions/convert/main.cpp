// tarvenox-convert: images to pictures and palette files, pictures to indexed PNG files; one
// file, or many into a directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/standard_output.h"
#include "companions/convert/batch.h"
#include "companions/convert/command_line.h"
#include "companions/convert/convert_one.h"

namespace {

int RunMany(const ConvertCommand& command) {
  const std::string& directory = *command.outDirectory;
  // An existing name is no error yet: EEXIST also comes back for a plain file, so the stat below
  // decides. Only the last part of the path is created; a missing parent ends in Failure.
  if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    throw Failure(directory + ": " + ErrnoText(errno));
  }
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw Failure(directory + ": not a directory");
  }
  // The whole plan exists before the first conversion starts, so a Failure thrown while planning
  // ends the run with nothing converted.
  const std::vector<BatchItem> plan =
      PlanBatch(command.inputs, directory, command.dosNames, command.toPicture.force);
  BatchReport report(plan.size(), isatty(STDERR_FILENO) == 1);
  RunBatch(plan, command.toPicture, command.toPng, command.jobs, report);
  report.Finish();
  return report.failed() ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseConvertCommandLine(argc, argv);
  if (!parsed.command) {
    std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
    // Help or version text that could not be written ends with 1 instead of 0.
    if (parsed.status == 0 && !StandardOutputWritten("tarvenox-convert")) return 1;
    return parsed.status;
  }
  const ConvertCommand& command = *parsed.command;
  try {
    if (command.outDirectory) return RunMany(command);
    // Notes go to standard error because standard output may be carrying the PNG.
    for (const std::string& note : ConvertOne(command))
      std::fprintf(stderr, "tarvenox-convert: %s\n", note.c_str());
    return 0;
  } catch (const Failure& failure) {
    // The handlers fall through to the final return of 1. The one for bad_alloc must stay ahead of
    // std::exception, its base class, or it would never run.
    std::fprintf(stderr, "tarvenox-convert: %s\n", failure.what());
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "tarvenox-convert: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tarvenox-convert: %s\n", error.what());
  }
  return 1;
}
