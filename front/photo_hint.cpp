#include "front/photo_hint.h"

#include "front/hint_line.h"
#include "image/format_sniff.h"
#include "platform/names/printable.h"
#include "viewer/viewer.h"

static_assert(FirstBytesNoted >= FormatSniffBytes, "the viewer notes what the sniff needs");

std::optional<PhotoNote> PhotoOf(const SearchRecord& match, std::span<const std::uint8_t> first) {
  const FormatSniff* format = SniffFormat(first);
  if (!format) return std::nullopt;
  // The picture under the DOS name the viewer knows the file by, as it would show it.
  const std::string base = match.name.substr(0, match.name.find('.'));
  const std::string source = match.hostDirectory + match.hostName;
  // A DOS name may hold characters the shell acts on (& ' ( ) $), so it is a shell word too.
  return PhotoNote{format->name, "tarvenox-convert " + Printable(ShellWord(source)) + " " +
                                     ShellWord(base + ".IMG") + " --fit"};
}

std::string PhotoReason(const PhotoNote& photo) {
  return "a " + std::string(photo.format) + " image: " + photo.command + " makes a picture of it";
}

void HintAtFirstPhoto(std::ostream& hints) {
  NoteRefusedFile = [&hints, said = false](const SearchRecord& match,
                                           std::span<const std::uint8_t> first) mutable {
    if (said) return;
    const std::optional<PhotoNote> photo = PhotoOf(match, first);
    if (!photo) return;
    said = true;
    hints << std::string(HintPrefix) + Printable(match.hostDirectory + match.hostName) + " is a " +
                 std::string(photo->format) +
                 " image, not a picture, and is passed over: " + photo->command +
                 " makes a picture of it\n";
  };
}
