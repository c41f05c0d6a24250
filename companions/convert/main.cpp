// tarvenox-convert: images to pictures and palette files, pictures to indexed PNG files; one
// file, or many (and folders' images) into a directory.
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
#include "companions/convert/exit_status.h"
#include "companions/convert/folder_inputs.h"
#include "platform/names/printable.h"

namespace {

// Every line on standard error: names of any bytes stay on it and do not act on a terminal.
void Say(const std::string& line) {
  std::fprintf(stderr, "tarvenox-convert: %s\n", Printable(line).c_str());
}

int RunMany(const ConvertCommand& command, bool terminal) {
  const std::string& directory = *command.outDirectory;
  // Folders are opened before the output directory is made, so an unreadable one throws with
  // nothing created.
  const std::vector<std::string> inputs = WithFoldersOpened(command.inputs);
  // A directory already there will do, but EEXIST also comes back when a plain file has the name,
  // hence the stat below. Missing parents are not made: with no `a`, asking for `a/b` throws.
  if (mkdir(directory.c_str(), 0777) != 0 && errno != EEXIST) {
    throw Failure(directory + ": " + ErrnoText(errno), FailureKind::Output);
  }
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    throw Failure(directory + ": not a directory", FailureKind::Output);
  }
  const std::vector<BatchItem> plan =
      PlanBatch(inputs, directory, command.dosNames, command.toPicture.force);
  BatchReport report(plan.size(), terminal, stderr, command.verbose);
  RunBatch(plan, command.toPicture, command.toPng, command.jobs, report);
  // Finish comes after the whole batch has run and before the status is taken, which becomes the
  // exit status.
  report.Finish();
  return report.status();
}

}  // namespace

int main(int argc, char** argv) {
  const ParsedCommandLine parsed = ParseConvertCommandLine(argc, argv);
  if (!parsed.command) {
    std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
    // Help that could not be written, as on a full disk, ends with 4 although parsing gave 0.
    if (parsed.status == 0 && !StandardOutputWritten("tarvenox-convert")) return ExitOutput;
    return parsed.status;
  }
  const ConvertCommand& command = *parsed.command;
  const bool terminal = isatty(STDERR_FILENO) == 1;
  try {
    if (command.outDirectory) return RunMany(command, terminal);
    if (command.input != "-" && IsFolder(command.input)) {
      throw Failure(command.input + ": a folder; convert its images with --out DIR");
    }
    const std::vector<std::string> notes = ConvertOne(command);
    // With standard error sent to a file and no --verbose, a successful conversion says nothing.
    if (terminal || command.verbose) {
      for (const std::string& note : notes) Say(note);
    }
    return ExitConverted;
  } catch (const Failure& failure) {
    Say(failure.what());
    // The kind given where the Failure was thrown picks the status: Refused ends with 3, Output
    // with 4.
    return ExitStatusOf(failure.kind);
  } catch (const std::bad_alloc&) {
    // This handler must stand before the std::exception one, which would otherwise catch bad_alloc
    // as its base class. Both fall through to the return of 1 below.
    Say("out of memory");
  } catch (const std::exception& error) {
    Say(error.what());
  }
  return ExitInput;
}
