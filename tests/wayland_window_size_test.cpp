// The window's size as a Wayland compositor and the program settle it: the default from the
// output's mode, the compositor's suggestions (0 for "choose", or out of all bounds), the
// 640x480 minimum and the 8192 maximum, full screen from the states, and the buffer at the
// output's scale.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "platform/host/wayland/wayland_window_size.h"

namespace {

std::vector<std::uint8_t> States(std::initializer_list<std::uint32_t> values) {
  std::vector<std::uint8_t> bytes(values.size() * 4);
  std::memcpy(bytes.data(), std::data(values), bytes.size());
  return bytes;
}

TEST(WaylandWindowSize, SettlesWithinTheLimits) {
  struct Case {
    const char* name;
    std::int32_t modeWidth, modeHeight, scale;
    std::int32_t width, height;
    SurfaceSize size, buffer;
  };
  const Case cases[] = {
      {"the default on a 1280x1024 output", 1280, 1024, 1, 0, 0, {1280, 960}, {1280, 960}},
      {"the default on a 1920x1080 output", 1920, 1080, 1, 0, 0, {1280, 960}, {1280, 960}},
      {"at least 1x on a small output", 800, 480, 1, 0, 0, {640, 480}, {640, 480}},
      {"the default at scale 2 of 2560x2048", 2560, 2048, 2, 0, 0, {1280, 960}, {2560, 1920}},
      {"no mode known", 0, 0, 1, 0, 0, {640, 480}, {640, 480}},
      {"a suggestion taken", 1280, 1024, 1, 1000, 700, {1000, 700}, {1000, 700}},
      {"below 640x480", 1280, 1024, 1, 320, 200, {640, 480}, {640, 480}},
      {"past 8192", 1280, 1024, 1, INT_MAX, 100000, {8192, 8192}, {8192, 8192}},
      {"negative sides", 1280, 1024, 1, -5, INT_MIN, {1280, 960}, {1280, 960}},
      {"a hostile mode and scale", INT_MAX, INT_MAX, INT_MAX, 0, 0, {7680, 5760}, {7680, 5760}},
      {"scale 4 kept within the largest side",
       1280,
       1024,
       4,
       4096,
       1000,
       {4096, 1000},
       {8192, 2000}},
      {"a zero scale", 1280, 1024, 0, 0, 0, {1280, 960}, {1280, 960}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaylandWindowSize size;
    size.OutputMode(c.modeWidth, c.modeHeight);
    size.OutputScale(c.scale);
    size.Suggested(c.width, c.height, {});
    EXPECT_TRUE(size.Settle());
    EXPECT_EQ(size.Size(), c.size);
    EXPECT_EQ(size.BufferSize(), c.buffer);
  }
}

TEST(WaylandWindowSize, AZeroSideKeepsTheSizeHadAndStatesGiveFullScreen) {
  WaylandWindowSize size;
  size.OutputMode(1280, 1024);
  size.Suggested(900, 700, {});
  size.Settle();
  // Full screen (2) among other states, and a half value at the end read as none.
  std::vector<std::uint8_t> states = States({4, 2});
  states.push_back(2);
  size.Suggested(0, 800, states);
  EXPECT_TRUE(size.Settle());
  EXPECT_EQ(size.Size(), (SurfaceSize{900, 800}));
  EXPECT_TRUE(size.FullScreen());
  size.Suggested(900, 800, States({4}));
  EXPECT_FALSE(size.Settle());
  EXPECT_FALSE(size.FullScreen());
}

}  // namespace
