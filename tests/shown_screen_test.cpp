// Which rows of a frame a present sends: those that differ on screen from what the window
// shows already.
#include <gtest/gtest.h>

#include <vector>

#include "platform/host/picture_rect.h"
#include "platform/host/x11/x11_shown_screen.h"

namespace {

constexpr int Width = 8;
constexpr int Height = 20;

// All pixels start as index 0, which is black, and colour i is the grey 0x111111 * i, so the
// sixteen colours all differ and a changed index always changes what is seen.
struct TestFrame {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(Width * Height, 0);
  std::array<std::uint32_t, 16> colours{};

  TestFrame() {
    for (std::uint32_t i = 1; i < 16; ++i) colours[i] = 0x111111 * i;
  }
  // A smaller `height` gives the top rows of the same pixels; it must not exceed Height, as
  // `indices` holds only Width * Height = 160 bytes.
  FrameView View(int height = Height) const {
    return FrameView{
        {indices.data(), static_cast<std::size_t>(Width * height)}, Width, height, colours};
  }
  // One pixel, in column 3, is enough to make the whole row count as changed.
  void Set(int y, std::uint8_t index) { indices[y * Width + 3] = index; }
};

using Runs = std::vector<RowRun>;

// With nothing known about the window, even an all-black frame goes in full. A run is its first
// row and the row after its last.
TEST(ShownScreen, AFreshWindowIsSentWhole) {
  ShownScreen shown;
  TestFrame frame;
  EXPECT_EQ(shown.Changes(frame.View(), false), (Runs{{0, Height}}));
  EXPECT_TRUE(shown.LastWasComplete());
}

TEST(ShownScreen, ACleanedWindowNeedsOnlyTheRowsThatAreNotBlack) {
  TestFrame frame;
  frame.Set(2, 5);
  frame.Set(15, 1);
  ShownScreen shown;
  shown.Cleared();
  EXPECT_EQ(shown.Changes(frame.View(), false), (Runs{{2, 3}, {15, 16}}));
  EXPECT_TRUE(shown.LastWasComplete());
  // Colour 0 that is not black needs every row.
  frame.colours[0] = 0x000001;
  // Clears again so that the frame is compared with a black window and not with the one just
  // recorded.
  shown.Cleared();
  EXPECT_EQ(shown.Changes(frame.View(), false), (Runs{{0, Height}}));
}

TEST(ShownScreen, AfterAFrameOnlyWhatChangedGoes) {
  struct Case {
    const char* name;
    void (*change)(TestFrame&);
    Runs runs;
  };
  const Case cases[] = {
      {"nothing", [](TestFrame&) {}, {}},
      {"one row", [](TestFrame& f) { f.Set(7, 2); }, {{7, 8}}},
      // Rows a few apart go as one run: a request costs more than the rows between.
      {"rows close together",
       [](TestFrame& f) {
         // Rows 4 and 5 are unchanged but go along in the run from 3 up to 7.
         f.Set(3, 2);
         f.Set(6, 2);
       },
       {{3, 7}}},
      {"rows far apart",
       [](TestFrame& f) {
         f.Set(1, 2);
         f.Set(18, 2);
       },
       {{1, 2}, {18, 19}}},
      // Rows 10 and 11 show colour 4; a new colour 4 needs them, and nothing else.
      {"a colour in use", [](TestFrame& f) { f.colours[4] = 0xabcdef; }, {{10, 12}}},
      {"a colour not in use", [](TestFrame& f) { f.colours[9] = 0xabcdef; }, {}},
      {"colour 0", [](TestFrame& f) { f.colours[0] = 0x010203; }, {{0, Height}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestFrame frame;
    frame.Set(10, 4);
    frame.Set(11, 4);
    ShownScreen shown;
    // Called for its side effect: it records the frame as shown, so the next call reports only
    // differences.
    shown.Changes(frame.View(), false);
    c.change(frame);
    EXPECT_EQ(shown.Changes(frame.View(), false), c.runs);
    // Holds even for colour 0, where every row goes: an update of a known picture does not count
    // as complete.
    EXPECT_FALSE(shown.LastWasComplete());
  }
}

TEST(ShownScreen, ANewSizeOrAForgottenWindowOrAWholeSendGoesWhole) {
  TestFrame frame;
  ShownScreen shown;
  shown.Changes(frame.View(), false);
  EXPECT_EQ(shown.Changes(frame.View(Height - 5), false), (Runs{{0, Height - 5}}));
  EXPECT_TRUE(shown.LastWasComplete());
  shown.Forget();
  EXPECT_EQ(shown.Changes(frame.View(), false), (Runs{{0, Height}}));
  // The frame is unchanged here, so only the `true` makes all rows go.
  EXPECT_EQ(shown.Changes(frame.View(), true), (Runs{{0, Height}}));
  EXPECT_TRUE(shown.LastWasComplete());
}

TEST(PictureRect, TheLargest4To3RectangleCentred) {
  EXPECT_EQ(PictureRect(1280, 960), (PixelRect{0, 0, 1280, 960}));
  // 960 rows allow 960 * 4 / 3 = 1280 columns, and the 120 left over are split into 60 on each
  // side.
  EXPECT_EQ(PictureRect(1400, 960), (PixelRect{60, 0, 1280, 960}));
  EXPECT_EQ(PictureRect(1280, 1024), (PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(PictureRect(1920, 1080), (PixelRect{240, 0, 1440, 1080}));
  EXPECT_EQ(DefaultWindowScale(1920, 1200), 2);
  EXPECT_EQ(DefaultWindowScale(1920, 1080), 2);
  EXPECT_EQ(DefaultWindowScale(800, 600), 1);
  EXPECT_EQ(DefaultWindowScale(600, 400), 1);
}

}  // namespace
