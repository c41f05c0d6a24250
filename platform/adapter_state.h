// The emulated EGA/VGA adapter: what the hardware holds and what a host display shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/display.h"

constexpr int ScreenWidthPx = 640;
constexpr int EgaScreenHeightPx = 350;
constexpr int VgaScreenHeightPx = 480;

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
  bool active = false;
  std::int16_t mode = 0;
  Frame frame;
  PaletteRegisters palette;
  ColourRegisters colours;
};

// The one adapter of the running program; tests read it to see the screen.
Adapter& TheAdapter();

// The 0x00RRGGBB colour each of the 16 indices shows now.
std::array<std::uint32_t, 16> ShownColours(const Adapter& adapter);
FrameView ViewOf(const Adapter& adapter);

// Draws one text cell (8 pixels wide, 14 or 16 high by mode) at a 1-based column and row:
// glyph pixels in `colour`, the rest colour 0.
void DrawTextCell(Adapter& adapter, int column, int row, std::uint8_t character,
                  std::uint8_t colour);
int CellHeightPx(const Adapter& adapter);
