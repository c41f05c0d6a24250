// Which name a program that writes a picture gives its palette file, so that the viewer pairs
// the two: a table of directories, each judged as it will be after both files are written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/names/own_palette.h"

namespace {

struct PlaceCase {
  const char* what;
  std::vector<std::string> directory;  // before the picture is written
  std::string picture;
  std::string pictureDosName;   // "" for none
  std::string paletteHostName;  // "" when no name pairs
};

TEST(PalettePlace, NameThatTheViewerPairs) {
  for (const PlaceCase& c : std::vector<PlaceCase>{
           {"8.3 picture: X.PAL in capitals", {}, "ROSE.IMG", "ROSE.IMG", "ROSE.PAL"},
           {"8.3 in lower case", {"rose.pal"}, "rose.img", "ROSE.IMG", "ROSE.PAL"},
           {"no extension", {}, "CARD", "CARD", "CARD.PAL"},
           {"long name: its long base", {}, "My Pic.IMG", "MYPIC~1.IMG", "My Pic.PAL"},
           {"lower-case extension", {}, "sunset beach.img", "SUNSET~1.IMG", "sunset beach.pal"},
           {"long name without extension", {}, "My Pic", "MYPIC~1", "My Pic.PAL"},
           {"several dots", {}, "a.b.img", "AB~1.IMG", "a.b.pal"},
           {"converted again: the palette it has",
            {"My Pic.IMG", "My Pic.pal"},
            "My Pic.IMG",
            "MYPIC~1.IMG",
            "My Pic.pal"},
           {"the issue's pair",
            {"holiday photo 2.img", "holiday photo 2.pal"},
            "holiday photo 1.img",
            "HOLIDA~1.IMG",
            "holiday photo 1.pal"},
           {"beside another long name of the same stem",
            {"my picture.png"},
            "My Pic.IMG",
            "MYPIC~1.IMG",
            "My Pic.PAL"},
           {"a long extension: PHOTO.PAL is no alias", {}, "PHOTO.IMAGE", "PHOTO~1.IMA", ""},
           {"a dot file is never found", {}, ".hidden.img", "", ""},
           {"a name left with nothing for an alias", {}, "...", "", ""},
       }) {
    SCOPED_TRACE(c.what);
    const PalettePlace place = PlacePaletteFor(c.directory, c.picture);
    EXPECT_EQ(place.pictureDosName, c.pictureDosName);
    EXPECT_EQ(place.paletteHostName, c.paletteHostName);
  }
}

// Aliases that keep pairs: a real name's base is never a long base's alias base, so the
// palette shares the picture's ~N whatever real names stand beside them.
TEST(PalettePlace, RealNameInTheWayOfTheAlias) {
  const PalettePlace place = PlacePaletteFor({"MYPIC~1.PAL"}, "My Pic.IMG");
  EXPECT_EQ(place.pictureDosName, "MYPIC~2.IMG");
  EXPECT_EQ(place.paletteHostName, "My Pic.PAL");
}

}  // namespace
