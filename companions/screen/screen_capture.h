// The whole screen the viewer shows for a picture: the viewer itself run in-process on a
// display without a window, as long as the first picture is on screen.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ScreenShot {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> indices;
  std::array<std::uint32_t, 16> colours{};
  std::string dosName;  // the name the viewer finds the picture by, which its panel shows
};

// The viewer is shown the picture and its palette (the picture's own one, or `palette`) in a
// directory of their own, so that neither the picture's name nor its directory's is read as
// a pattern: the picture under the DOS name it has in its own directory (the alias of a long
// name), the palette under the own-palette name of that. Throws Failure when the viewer would
// not show the picture.
ScreenShot ViewerScreen(const std::string& picture, const std::optional<std::string>& palette,
                        bool ega);
