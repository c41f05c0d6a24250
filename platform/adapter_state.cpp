/*
 * Holds the program's one adapter, made on first use, and pairs its frame with the colours shown.
 */
#include "platform/adapter_state.h"

Adapter& TheAdapter() {
  static Adapter adapter;
  return adapter;
}

namespace {
// A 6-bit DAC intensity as 8 bits, full scale to full scale.
std::uint32_t Expand6To8(std::uint8_t v) {
  // The top two bits refill the low ones: 63 gives 252 | 3 = 255.
  return static_cast<std::uint32_t>(v << 2 | v >> 4);
}
}  // namespace

std::array<std::uint32_t, 16> ShownColours(const Adapter& adapter) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& rgb = adapter.colours.rgb[adapter.palette.value[i] & 0x3F];
    colours[i] = Expand6To8(rgb[0]) << 16 | Expand6To8(rgb[1]) << 8 | Expand6To8(rgb[2]);
  }
  return colours;
}

// The indices are a span into the frame, valid only until its vector reallocates.
FrameView ViewOf(const Adapter& adapter) {
  return FrameView{adapter.frame.indices, adapter.frame.width, adapter.frame.height,
                   ShownColours(adapter)};
}
