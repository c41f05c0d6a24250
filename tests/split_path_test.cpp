// SplitPath: the directory through the last separator or colon, kept whole; the name and the
// extension after it, cut to 8 and 4 characters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/system.h"

namespace {

struct SplitCase {
  std::string path;
  std::string directory;
  std::string name;
  std::string extension;
};

// The extension starts at the first dot after the directory, so A.B.C splits into A and .B.C,
// while the dot in OLD.DIR\NAME stays in the directory. A bare dot is kept as the extension of
// GREY.
TEST(SplitPath, Table) {
  const std::string longDirectory =
      "C:\\PICTURES\\KEPT IN A DIRECTORY\\WHOSE PATH IS FAR LONGER\\THAN SIXTY-SEVEN CHARACTERS\\";
  // Keeps the last case meaningful: name and extension are cut there, but a directory of more than
  // 67 characters must come back whole. A shorter literal would stop the test here.
  ASSERT_GT(longDirectory.size(), 67u);
  const std::vector<SplitCase> cases = {
      {"", "", "", ""},
      {"A.IMG", "", "A", ".IMG"},
      {"PICS\\A.IMG", "PICS\\", "A", ".IMG"},
      {"pics/a.img", "pics/", "a", ".img"},
      {"a\\b/c.d", "a\\b/", "c", ".d"},
      {"C:A.IMG", "C:", "A", ".IMG"},
      {"C:\\PICS\\*.*", "C:\\PICS\\", "*", ".*"},
      {"PICS\\", "PICS\\", "", ""},
      {"GREY", "", "GREY", ""},
      {"GREY.", "", "GREY", "."},
      {".PAL", "", "", ".PAL"},
      {"VERYLONGNAME.PAL", "", "VERYLONG", ".PAL"},
      {"VERYLONGNAME", "", "VERYLONG", ""},
      {"A.LONGEXT", "", "A", ".LON"},
      {"A.B.C", "", "A", ".B.C"},
      {"OLD.DIR\\NAME", "OLD.DIR\\", "NAME", ""},
      {"PALS\\GREY.PA", "PALS\\", "GREY", ".PA"},
      {longDirectory + "VERYLONGNAME.IMAGE", longDirectory, "VERYLONG", ".IMA"},
  };
  for (const SplitCase& c : cases) {
    // Puts the path into failure messages, since the rows share the same three expectations.
    SCOPED_TRACE(c.path);
    PathParts parts = SplitPath(c.path);
    EXPECT_EQ(parts.directory, c.directory);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.extension, c.extension);
  }
}

}  // namespace
