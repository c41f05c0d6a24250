// The own-palette rules over DOS names: which names the walk takes for palette files.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/names/own_palette.h"

namespace {

// The dot counts as part of the ending: "APAL" has the three letters but no dot before them, and
// is refused.
TEST(OwnPalette, APaletteNameEndsInExactlyPal) {
  struct Case {
    std::string name;
    bool palette;
  };
  // "PAL", "A." and the empty name are shorter than the four characters of ".PAL", so they hold
  // the rule to names with no room for that ending.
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

// The palette file a name leads to, by one of the two rules below.
struct PaletteNameCase {
  std::string name;
  std::string palette;
};
// A plain function pointer lets both rules share this loop; a rule given another parameter, even a
// defaulted one, no longer fits it.
void ExpectPaletteNames(std::string (*rule)(std::string_view),
                        const std::vector<PaletteNameCase>& cases) {
  for (const PaletteNameCase& c : cases) {
    // Both rules fail at the same line below, so the trace tells the row and the test's name tells
    // the rule.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rule(c.name), c.palette);
  }
}

// An extension is replaced, not added to: "A.IMG" gives "A.PAL". A trailing dot counts as an empty
// extension, so "GREY." does not become "GREY..PAL".
TEST(OwnPalette, ThePicturesOwnPaletteIsItsBaseWithPal) {
  ExpectPaletteNames(OwnPaletteName, {{"A.IMG", "A.PAL"},
                                      {"CARD", "CARD.PAL"},
                                      {"HOLIDA~1.IMG", "HOLIDA~1.PAL"},
                                      {"GREY.", "GREY.PAL"},
                                      {"A.PAL", "A.PAL"}});
}

// Any dot leaves the name alone, so "GREY." stays as given where the picture's rule makes it
// "GREY.PAL".
TEST(OwnPalette, AGivenPaletteNameWithoutADotGetsPal) {
  ExpectPaletteNames(GivenPaletteName, {{"GREY", "GREY.PAL"},
                                        {"GREY.", "GREY."},
                                        {"GREY.PA", "GREY.PA"},
                                        {"VERYLONG", "VERYLONG.PAL"},
                                        {"grey.pal", "grey.pal"}});
}

}  // namespace
