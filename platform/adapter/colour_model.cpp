#include "platform/adapter/colour_model.h"

ColourRegisters DefaultColourRegisters() {
  ColourRegisters dac{};
  for (int value = 0; value < 64; ++value) dac.rgb[value] = EgaColourDac(value);
  return dac;
}
