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

TEST(OwnPalette, ThePicturesOwnPaletteIsItsBaseWithPal) {
  struct Case {
    std::string picture;
    std::string palette;
  };
  for (const Case& c : std::vector<Case>{{"A.IMG", "A.PAL"},
                                         {"CARD", "CARD.PAL"},
                                         {"HOLIDA~1.IMG", "HOLIDA~1.PAL"},
                                         {"GREY.", "GREY.PAL"},
                                         {"A.PAL", "A.PAL"}}) {
    SCOPED_TRACE(c.picture);
    EXPECT_EQ(OwnPaletteName(c.picture), c.palette);
  }
}

TEST(OwnPalette, AGivenPaletteNameWithoutADotGetsPal) {
  struct Case {
    std::string given;
    std::string palette;
  };
  for (const Case& c : std::vector<Case>{{"GREY", "GREY.PAL"},
                                         {"GREY.", "GREY."},
                                         {"GREY.PA", "GREY.PA"},
                                         {"VERYLONG", "VERYLONG.PAL"},
                                         {"grey.pal", "grey.pal"}}) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(GivenPaletteName(c.given), c.palette);
  }
}

}  // namespace
