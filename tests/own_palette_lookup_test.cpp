// The companions' lookup of a picture's own palette file: the viewer's answer (its candidates
// in its order, the first regular file), with no directory read when the palette is there
// under the name as written, and never more than one.
#include <gtest/gtest.h>

#include <filesystem>

#include "companions/common/palette_files.h"
#include "platform/files/safe_open.h"
#include "platform/names/own_palette.h"
#include "tests/support/test_support.h"

namespace {

// The viewer's rule on the directory as read.
std::optional<std::string> ViewersPalette(const std::string& picture) {
  const std::optional<DirectoryNames> names = ReadDirectoryNames("");
  const std::optional<std::string> dosName = names->DosNameOf(picture);
  if (!dosName) return std::nullopt;
  for (const std::string& candidate : OwnPaletteCandidates(*names, *dosName)) {
    if (std::filesystem::is_regular_file(candidate)) return candidate;
  }
  return std::nullopt;
}

TEST(OwnPaletteLookup, GivesTheViewersAnswerReadingTheDirectoryAtMostOnce) {
  ScratchDir dir;
  for (const char* name : {"PHOTO.IMG", "PHOTO.PAL", "pic.img", "Pic.pal", "pic.PAL", "a.img",
                           "B.IMG", "b.pal", "B.pal", "C.IMG", "c.PaL", "My Pic.IMG", "My Pic.PAL",
                           "NAME~1.IMG", "name~1.pal", "ODD.IMG"}) {
    dir.Write(name, {1, 2, 3});
  }
  std::filesystem::create_directory("PIC.PAL");  // first in order, but no regular file
  std::filesystem::create_directory("ODD.PAL");
  struct Case {
    const char* picture;
    int reads;
  };
  for (const Case& c :
       {Case{"PHOTO.IMG", 0}, Case{"pic.img", 1}, Case{"a.img", 1}, Case{"B.IMG", 1},
        Case{"C.IMG", 1}, Case{"ODD.IMG", 1}, Case{"My Pic.IMG", 1}, Case{"NAME~1.IMG", 1}}) {
    SCOPED_TRACE(c.picture);
    int reads = 0;
    const auto found =
        FindOwnPalette(c.picture, [&](const std::string& directory, const NameFilter& keep) {
          ++reads;
          return ReadDirectoryNames(directory, keep);
        });
    const std::optional<std::string> expected = ViewersPalette(c.picture);
    EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, expected);
    EXPECT_EQ(reads, c.reads);
  }
  // The cases above are not empty ones.
  EXPECT_EQ(ViewersPalette("pic.img"), "Pic.pal");
  EXPECT_EQ(ViewersPalette("B.IMG"), "B.pal");
  EXPECT_EQ(ViewersPalette("My Pic.IMG"), "My Pic.PAL");
}

TEST(OwnPaletteLookup, KeepsOnlyThePalettesSpellingsWhereNoAliasCanBeIt) {
  ScratchDir dir;
  for (const char* name :
       {"A.IMG", "a.pal", "A.Pal", "B.IMG", "my pal.pal", "C.IMG", "c~1.pal", "My Pic.IMG",
        "My Pic.PAL", "ALIAS~1.IMG", "alias .pal", "alias~1.Pal"}) {
    dir.Write(name, {1, 2, 3});
  }
  struct Case {
    const char* picture;
    std::optional<std::string> palette;
    std::size_t kept;  // entries of the one read of the directory (all 12 with . and ..)
    // (`alias .pal` is ALIAS~2.PAL: an alias never takes the base of a real DOS name)
  };
  for (const Case& c :
       {Case{"A.IMG", "A.Pal", 2}, Case{"B.IMG", std::nullopt, 0}, Case{"C.IMG", std::nullopt, 0},
        Case{"My Pic.IMG", "My Pic.PAL", 14}, Case{"ALIAS~1.IMG", "alias~1.Pal", 1}}) {
    SCOPED_TRACE(c.picture);
    std::size_t kept = 0;
    const auto found =
        FindOwnPalette(c.picture, [&](const std::string& directory, const NameFilter& keep) {
          auto names = ReadDirectoryNames(directory, keep);
          kept = names->entries().size();
          return names;
        });
    EXPECT_EQ(found ? std::optional<std::string>(found->string()) : std::nullopt, c.palette);
    EXPECT_EQ(kept, c.kept);
  }
}

}  // namespace
