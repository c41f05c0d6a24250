/*
 * Resolves the 16 colour indices through the palette and colour registers; the 6-bit mask confines
 * the lookup to registers 0-63.
 */
#include "platform/adapter/adapter.h"

#include "platform/adapter/colour_model.h"

std::array<std::uint32_t, 16> ShownColours(const Adapter& adapter) {
  std::array<std::uint32_t, 16> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto& rgb = adapter.colours.rgb[adapter.palette.value[i] & 0x3F];
    colours[i] = DacColourRgb(rgb[0], rgb[1], rgb[2]);
  }
  return colours;
}
