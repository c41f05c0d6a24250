// What the fuzz targets share: a scratch directory for the files a run reads, the whole
// program on a headless display, and a plain reading of the picture layout to check the
// drawing against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/headless_display.h"
#include "platform/host.h"

// Stops the process so that libFuzzer (or the replay) reports the input as a finding.
#define FUZZ_CHECK(condition)                                          \
  do {                                                                 \
    if (!(condition)) FuzzCheckFailed(#condition, __FILE__, __LINE__); \
  } while (0)
[[noreturn]] void FuzzCheckFailed(const char* condition, const char* file, int line);

// Makes a fresh directory for this process on the first call and works inside it from then on;
// it is removed when the process ends.
void EnterFuzzScratchDir();
void WriteScratchFile(const std::string& name, std::span<const std::uint8_t> bytes);
void RemoveScratchFile(const std::string& name);

using ProgramRun = CapturedRun;
ProgramRun RunViewerOn(HeadlessDisplay& display, std::vector<std::string> arguments);
// Runs `entry` as the whole program on `display`.
ProgramRun RunEntryOn(HeadlessDisplay& display, void (*entry)());

// The layout read straight from its description, one pixel at a time.
std::uint32_t PictureRowBytes(std::uint32_t width);
// Whether the viewer must show a file of these bytes.
bool IsShowablePicture(std::span<const std::uint8_t> file);
// The colour index of pixel (x, y), or -1 when the bytes do not hold it.
int PicturePixel(std::span<const std::uint8_t> picture, std::uint32_t x, std::uint32_t y);
// Checks a frame against a picture drawn at the top-left corner of a cleared screen: the
// rows drawn hold the picture, the rest of the screen keeps colour 0 except where `textFrom`
// says text may be (from that x and y onwards).
void CheckDrawnFrame(const ShownFrame& frame, std::span<const std::uint8_t> picture, int textFromX,
                     int textFromY);

// Runs the viewer on X.IMG (and X.PAL when a palette is given) in the scratch directory, with
// Enter as the one key, and checks everything the run shows: status, console, the frame drawn
// and the colours it is shown in.
void CheckShowImage(std::span<const std::uint8_t> picture,
                    std::optional<std::span<const std::uint8_t>> palette, bool ega);

// The layout of a picture whose pixel (x, y) has index pixel(x, y).
std::vector<std::uint8_t> EncodePicture(int width, int height, int (*pixel)(int x, int y));

// The colour a 6-bit DAC value shows, and the colour of an EGA colour value rgbRGB.
std::uint32_t Shown6BitColour(int red, int green, int blue);
std::uint32_t EgaColour(int value);

constexpr std::array<std::uint8_t, 16> DefaultPaletteValues = {0,  1,  2,  3,  4,  5,  20, 7,
                                                               56, 57, 58, 59, 60, 61, 62, 63};
