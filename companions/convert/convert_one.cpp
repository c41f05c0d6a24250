/*
 * Routes one conversion by where its bytes come from, a named file or standard input, and by the
 * command's direction. A named file is handed on by its path, while standard input is read whole
 * first and handed on as bytes. Contents that contradict the direction end in a Failure saying
 * what would convert instead. The notes go back to the caller, so standard output carries nothing
 * from here but the PNG.
 */
#include "companions/convert/convert_one.h"

#include "companions/common/failure.h"
#include "companions/common/output_file.h"
#include "companions/common/shown_picture.h"
#include "companions/common/source_formats.h"
#include "companions/common/source_image.h"
#include "companions/convert/batch_plan.h"
#include "companions/convert/standard_streams.h"

namespace {

constexpr char StandardInput[] = "standard input";

void WritePng(const std::string& output, const MadePng& made, bool force) {
  if (output == "-") {
    WriteStandardOutput(made.png);
  } else {
    WriteOutputFile(output, made.png, force);
  }
}

[[noreturn]] void ImageToStandardOutput(const std::string& input) {
  throw Failure(input +
                ": an image; standard output takes only a PNG made from a picture, as a picture "
                "needs its palette file beside it");
}

// What a picture can become, for one given where an image is read (`what` it is).
[[noreturn]] void PictureToPicture(const std::string& input,
                                   const std::string& what = "a picture") {
  throw Failure(input + ": " + what +
                "; a picture converts to PNG (OUTPUT such as x.png, or - for standard output), "
                "an image (" +
                SourceFormatList() + ") to a picture");
}

}  // namespace

std::vector<std::string> ConvertOne(const ConvertCommand& command) {
  const bool toPicture = command.direction == ConvertCommand::Direction::ImageToPicture;
  if (command.input != "-") {
    // StartsAsImage is asked first, so a file that passes it is converted whatever IsShownPicture
    // would say. A file that is neither goes on too, leaving the verdict to ConvertImageToPicture.
    if (toPicture && !StartsAsImage(command.input) && IsShownPicture(command.input)) {
      PictureToPicture(command.input);
    }
    if (toPicture) return ConvertImageToPicture(command.input, command.output, command.toPicture);
    if (command.output == "-" && StartsAsImage(command.input)) {
      ImageToStandardOutput(command.input);
    }
    // The PNG is complete in memory before WritePng touches the output, so a picture that fails to
    // decode leaves an existing file as it was.
    MadePng made = PngFromPicture(command.input, command.toPng);
    WritePng(command.output, made, command.toPng.force);
    return made.notes;
  }
  // Standard input, whose contents tell what it is.
  const std::vector<std::uint8_t> bytes = ReadStandardInput();
  const bool image = IsSourceImage(bytes);
  if (toPicture) {
    // Empty input is let past, since zero bytes are no picture either; SourceImageFromBytes gets
    // them and answers for them.
    if (!image && !bytes.empty()) {
      PictureToPicture(StandardInput, "no image in a format the converter reads");
    }
    const auto source = SourceImageFromBytes(bytes, StandardInput);
    return ConvertImageToPicture(*source, command.output, command.toPicture);
  }
  // An image cannot become a PNG here, whichever output is named: `-` gets the palette reason,
  // x.png a message naming that file.
  if (image) {
    if (command.output == "-") ImageToStandardOutput(StandardInput);
    throw Failure(std::string(StandardInput) + ": an image, and " + command.output +
                  " is a PNG: name a picture such as PHOTO.IMG as OUTPUT");
  }
  MadePng made = PngFromPictureBytes(bytes, StandardInput, command.toPng);
  WritePng(command.output, made, command.toPng.force);
  return made.notes;
}
