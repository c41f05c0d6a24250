/*
 * Turns a 16-colour picture into an indexed PNG by one of two routes that meet in AsPng. The plain
 * route reads the picture, settles its palette bytes, and lets ColoursShown turn them into
 * colours; the screen route takes indices and colours from a run of the viewer itself. One MadePng
 * is moved along the calls, gathering notes on the way, and AsPng fills in its PNG bytes last.
 * Trouble with a palette may end as a note, while other trouble is thrown as Failure.
 */
#include "companions/convert/picture_to_png.h"

#include <filesystem>

#include "companions/common/failure.h"
#include "companions/common/output_file.h"
#include "companions/common/palette_files.h"
#include "companions/common/png_writer.h"
#include "companions/common/screen_rows.h"
#include "companions/common/shown_picture.h"
#include "companions/screen/screen_capture.h"
#include "platform/names/names.h"

namespace {

// The palette file's bytes as the viewer would get them: a file named by the user must be
// read; the picture's own one, when it cannot be, counts as none, as in the viewer.
std::optional<std::vector<std::uint8_t>> PaletteBytes(const std::string& picture,
                                                      const PictureToPngOptions& options,
                                                      std::vector<std::string>& notes,
                                                      std::string& name) {
  if (options.palette) {
    // Set for the caller, which names this file in its note if the bytes turn out to have the
    // wrong form.
    name = *options.palette;
    return ReadPaletteFile(*options.palette);
  }
  const auto own = FindOwnPalette(picture);
  if (!own) return std::nullopt;
  name = own->string();
  try {
    return ReadPaletteFile(*own);
  } catch (const Failure& failure) {
    // The empty result is the same as for a picture with no palette file, so the conversion goes
    // on and only this note tells the two apart.
    notes.push_back(std::string(failure.what()) + ": the 16 standard colours");
    return std::nullopt;
  }
}

// An indexed PNG of these indices and colours, EGA rows repeated where asked.
MadePng AsPng(int width, std::uint32_t rows, std::vector<std::uint8_t> indices,
              const std::array<std::uint32_t, 16>& colours, const PictureToPngOptions& options,
              MadePng made) {
  // The aspect option changes nothing without the EGA one. The stretch needs the row count the
  // indices still have, so rows is updated only after it; swapped, the count would no longer match
  // the data.
  if (options.aspect && options.ega) {
    indices = StretchEgaRows(indices, static_cast<std::size_t>(width), rows);
    rows = DisplayRowsOfEgaRows(rows);
  }
  made.png = IndexedPng(width, static_cast<int>(rows), indices, colours);
  return made;
}

// The picture in the colours `palette` gives it on the options' screen, shaped as asked.
MadePng ShownPng(Picture picture, const std::optional<std::vector<std::uint8_t>>& palette,
                 const std::string& paletteName, const PictureToPngOptions& options, MadePng made) {
  const Screen screen = options.ega ? Screen::Ega : Screen::Vga;
  const ShownPalette shown = ColoursShown(screen, palette);
  // Even a palette the user named is no failure here: a 17-byte file given without the EGA option
  // yields the note about 48 bytes, and a PNG is still made.
  if (shown.effect == PaletteEffect::WrongForm) {
    made.notes.push_back(paletteName + " is not a palette for the " +
                         (options.ega ? "EGA mode (17 bytes)" : "VGA mode (48 bytes)") +
                         ": the 16 standard colours, as the viewer shows");
  }
  return AsPng(picture.width, static_cast<std::uint32_t>(picture.height),
               std::move(picture.indices), shown.colours, options, std::move(made));
}

}  // namespace

MadePng PngFromPicture(const std::string& picturePath, const PictureToPngOptions& options) {
  MadePng made;
  if (options.screen) {
    // ViewerScreen finds and pairs the palette itself, so PaletteBytes is not called and an
    // unreadable own palette leaves no note on this route.
    ScreenShot shot = ViewerScreen(picturePath, options.palette, options.ega);
    const std::string name = std::filesystem::path(picturePath).filename().string();
    if (!IsDosName(name)) made.notes.push_back("the viewer shows " + name + " as " + shot.dosName);
    return AsPng(shot.width, static_cast<std::uint32_t>(shot.height), std::move(shot.indices),
                 shot.colours, options, std::move(made));
  }
  Picture picture = ReadPicture(picturePath);
  std::string paletteName;
  // Must come before made is moved into ShownPng, as it may add to its notes.
  const auto palette = PaletteBytes(picturePath, options, made.notes, paletteName);
  return ShownPng(std::move(picture), palette, paletteName, options, std::move(made));
}

MadePng PngFromPictureBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                            const PictureToPngOptions& options) {
  if (options.screen) throw Failure(name + ": --screen needs the picture in a file");
  Picture picture = PictureFromBytes(bytes, name);
  MadePng made;
  std::optional<std::vector<std::uint8_t>> palette;
  if (options.palette) palette = ReadPaletteFile(*options.palette);
  return ShownPng(std::move(picture), palette, options.palette.value_or(""), options,
                  std::move(made));
}

std::vector<std::string> ConvertPictureToPng(const std::string& picture, const std::string& output,
                                             const PictureToPngOptions& options) {
  // Refused before any work; the write itself refuses one made meanwhile.
  if (!options.force) RefuseIfTaken(output);
  MadePng made = PngFromPicture(picture, options);
  // When this throws, the notes are lost with the PNG: the caller gets them only for a file that
  // was written.
  WriteOutputFile(output, made.png, options.force);
  return made.notes;
}
