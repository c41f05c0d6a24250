// The emulated EGA/VGA adapter: what the hardware holds. It knows no window and no file; the
// graphics operations change it and the machine shows it on a host display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

constexpr int ScreenWidthPx = 640;
constexpr int EgaScreenHeightPx = 350;
constexpr int VgaScreenHeightPx = 480;

// Which adapter the machine has. The graphics library tells them apart by driver number.
enum class VideoCard { Cga, Mcga, Ega, Ega64K, EgaMono, Hercules, Vga, Pc3270 };

// The video modes the adapter is driven in, by their BIOS numbers.
enum class VideoMode : std::uint8_t {
  Text = 0x03,
  Ega640x350 = 0x10,  // 16 colours
  Vga640x480 = 0x12,  // 16 colours
};

constexpr int ScreenHeightPx(VideoMode mode) {
  return mode == VideoMode::Ega640x350 ? EgaScreenHeightPx : VgaScreenHeightPx;
}

// Frame rows start on cache lines (640 is a multiple of 64), so that whole-vector stores of
// decoded pixels never straddle two lines.
template <typename T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t Alignment{64};
  CacheLineAllocator() = default;
  template <typename U>
  CacheLineAllocator(const CacheLineAllocator<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Alignment)); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, Alignment); }
  bool operator==(const CacheLineAllocator&) const = default;
};

// Display memory seen as one colour index (four plane bits) per pixel, rows top to bottom.
struct Frame {
  int width = ScreenWidthPx;
  int height = VgaScreenHeightPx;
  std::vector<std::uint8_t, CacheLineAllocator<std::uint8_t>> indices;
  // The rows written since the screen was last cleared, [writtenTop, writtenBottom): a mode
  // set clears only those, so that passing over a file that drew nothing costs no clear of
  // the whole screen.
  int writtenTop = 0;
  int writtenBottom = 0;

  void MarkWritten(int top, int bottom) {
    if (top >= bottom) return;
    if (writtenTop >= writtenBottom) {
      writtenTop = top;
      writtenBottom = bottom;
      return;
    }
    if (top < writtenTop) writtenTop = top;
    if (bottom > writtenBottom) writtenBottom = bottom;
  }
};

// The attribute controller: 16 palette registers of 6 bits, each selecting the colour
// register that a colour index shows, and the border (overscan) register.
struct PaletteRegisters {
  std::array<std::uint8_t, 16> value{};
  std::uint8_t border = 0;
};

// The VGA DAC: 256 colour registers of three 6-bit intensities.
struct ColourRegisters {
  std::array<std::array<std::uint8_t, 3>, 256> rgb{};
};

struct Adapter {
  bool active = false;  // in a graphics mode
  VideoMode mode = VideoMode::Text;
  Frame frame;
  PaletteRegisters palette;
  ColourRegisters colours;
};

// The 0x00RRGGBB colour each of the 16 indices shows now: index -> palette register -> colour
// register, each 6-bit intensity widened to 8 bits.
std::array<std::uint32_t, 16> ShownColours(const Adapter& adapter);
