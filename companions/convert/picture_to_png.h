// Picture to PNG: an indexed PNG in the 16 colours the viewer shows the picture in.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct PictureToPngOptions {
  std::optional<std::string> palette;  // this palette file instead of the picture's own
  bool ega = false;                    // the colours of the EGA mode, and its tall pixels
  bool aspect = false;                 // rows repeated as the display repeats them
  bool screen = false;                 // the whole screen the viewer shows, panel included
  bool force = false;                  // replace an existing PNG
};

struct MadePng {
  std::vector<std::uint8_t> png;
  std::vector<std::string> notes;  // what the viewer would have said about the palette
};

// Throws Failure.
MadePng PngFromPicture(const std::string& picture, const PictureToPngOptions& options);
// A picture's whole file (standard input): beside no palette file, so in the colours of
// --palette or the 16 standard ones; no --screen. Failures begin with `name`.
MadePng PngFromPictureBytes(std::span<const std::uint8_t> bytes, const std::string& name,
                            const PictureToPngOptions& options);

// Writes the PNG to `output`, whole or not at all, and never over a file unless forced.
// Returns the notes. Throws Failure.
std::vector<std::string> ConvertPictureToPng(const std::string& picture, const std::string& output,
                                             const PictureToPngOptions& options);
