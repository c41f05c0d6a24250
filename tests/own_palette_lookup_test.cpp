// The companions' lookup of a picture's own palette file: the viewer's answer (its candidates
// in its order, the first regular file), with no directory read for a picture of a DOS name,
// so that thumbnailing a large folder does not grow with the folder.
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

TEST(OwnPaletteLookup, GivesTheViewersAnswerReadingADirectoryOnlyForLongNames) {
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
       {Case{"PHOTO.IMG", 0}, Case{"pic.img", 0}, Case{"a.img", 0}, Case{"B.IMG", 0},
        Case{"C.IMG", 0}, Case{"ODD.IMG", 0}, Case{"My Pic.IMG", 1}, Case{"NAME~1.IMG", 1}}) {
    SCOPED_TRACE(c.picture);
    int reads = 0;
    const auto found = FindOwnPalette(c.picture, [&](const std::string& directory) {
      ++reads;
      return ReadDirectoryNames(directory);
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

}  // namespace
