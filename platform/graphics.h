// The graphics operations the viewer calls: an EGA/VGA adapter in its two 16-colour modes,
// emulated in platform/ and shown by a host display.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// Driver and mode numbers.
constexpr std::int16_t DriverCga = 1;
constexpr std::int16_t DriverMcga = 2;
constexpr std::int16_t DriverEga = 3;
constexpr std::int16_t DriverEga64 = 4;
constexpr std::int16_t DriverEgaMono = 5;
constexpr std::int16_t DriverHercules = 7;
constexpr std::int16_t DriverVga = 9;
constexpr std::int16_t DriverPc3270 = 10;
constexpr std::int16_t NoAdapter = -2;
constexpr std::int16_t GraphicsNotInitialized = -1;  // the code of a failed InitGraph
constexpr std::int16_t ModeEgaHigh = 1;              // 640x350, 16 colours
constexpr std::int16_t ModeVgaHigh = 2;              // 640x480, 16 colours
constexpr int CopyPut = 0;

int RegisterDriver();
void DetectAdapter(std::int16_t& driver, std::int16_t& mode);
void InitGraph(std::int16_t& driver, std::int16_t& mode, std::string_view driverPath);
// Enters the mode again: screen cleared, default colours, clipping to the full screen.
void ResetGraphics(std::int16_t mode);
// Back to the text mode in force before InitGraph; nothing when graphics is inactive.
void LeaveGraphics();

// Bytes of the bit image of the rectangle, or 0 when that is above 65,535.
std::uint16_t BitImageBytes(int x1, int y1, int x2, int y2);
void DrawBitImage(int x, int y, std::span<const std::uint8_t> image, int mode);

// A count and 16 signed EGA colour values, as in a 17-byte palette file.
struct PaletteRecord {
  std::uint8_t size;
  std::int8_t colours[16];
};
static_assert(sizeof(PaletteRecord) == 17);

void SetAllPaletteRegisters(const PaletteRecord& palette);
void SetPaletteRegister(int n, int value);
void SetColourRegister(int n, int red, int green, int blue);
