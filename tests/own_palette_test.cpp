// The own-palette rules over DOS names: which names the walk takes for palette files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/names/own_palette.h"

namespace {

TEST(OwnPalette, APaletteNameEndsInExactlyPal) {
  struct Case {
    std::string name;
    bool palette;
  };
  for (const Case& c : std::vector<Case>{{"A.PAL", true},
                                         {"HOLIDA~1.PAL", true},
                                         {"A.IMG", false},
                                         {"A.PA", false},
                                         {"A.PALX", false},
                                         {"APAL", false},
                                         {"PAL", false},
                                         {"A.", false},
                                         {"", false}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPaletteName(c.name), c.palette);
  }
}

}  // namespace
