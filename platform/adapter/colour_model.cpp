#include "platform/adapter/colour_model.h"

ColourRegisters DefaultColourRegisters() {
  // Made once: every mode set of the walk takes them, shown picture or not.
  static const ColourRegisters defaults = [] {
    ColourRegisters dac{};
    for (int value = 0; value < 64; ++value) dac.rgb[value] = EgaColourDac(value);
    return dac;
  }();
  return defaults;
}
