// What a present of the X11 display sends: the rows of a frame that differ on screen from what
// the window shows already, in bands, each only as wide as its pixels that are not colour 0.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/host/frame_presentation.h"
#include "platform/host/picture_rect.h"
#include "platform/host/shown_screen.h"
#include "platform/host/x11/x11_bands.h"

namespace {

// Small hand-made frames go through change tracking, band cutting, column search and scaling, and
// what comes back is compared with row runs, column spans and pixels worked out beforehand. A
// ShownScreen carries state from call to call: each Changes is judged against what the earlier
// Changes, Cleared or Forget on the same object left, so the order of calls is part of each case.
// The band and rectangle functions are plain calls on their arguments. Runs and spans leave out
// their end: {2, 3} is row 2 alone.
constexpr int Width = 8;
constexpr int Height = 20;

struct TestFrame {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(Width * Height, 0);
  std::array<std::uint32_t, 16> colours{};

  TestFrame() {
    // Starts at 1, so colour 0 stays 0, black; a cleared window matches untouched rows only
    // because of that.
    for (std::uint32_t i = 1; i < 16; ++i) colours[i] = 0x111111 * i;
  }
  // A smaller height shows the first rows of the same pixels; it must not pass Height, the rows
  // that indices holds.
  FrameView View(int height = Height) const {
    return FrameView{
        {indices.data(), static_cast<std::size_t>(Width * height)}, Width, height, colours};
  }
  // One pixel in column 3 is enough to make a row differ.
  void Set(int y, std::uint8_t index) { indices[y * Width + 3] = index; }
};

using Runs = std::vector<RowRun>;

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
  // Two rows go, yet the window then shows the whole frame, as the others were black already; so
  // this counts as complete.
  EXPECT_EQ(shown.Changes(frame.View(), false), (Runs{{2, 3}, {15, 16}}));
  EXPECT_TRUE(shown.LastWasComplete());
  // Colour 0 that is not black needs every row.
  frame.colours[0] = 0x000001;
  // Black again, so that the next result comes from colour 0 not being black, not from its change
  // since the last frame.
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
    // Sets what the window shows; the change is then measured against it. Rows 10 and 11 are there
    // for the colour cases.
    shown.Changes(frame.View(), false);
    c.change(frame);
    EXPECT_EQ(shown.Changes(frame.View(), false), c.runs);
    // Holds for colour 0 too, whose run covers all 20 rows: the rows sent do not decide it.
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
  // Nothing changed since the call before, so the whole run comes from the true alone.
  EXPECT_EQ(shown.Changes(frame.View(), true), (Runs{{0, Height}}));
  EXPECT_TRUE(shown.LastWasComplete());
}

TEST(Bands, RunsAreCutIntoBandsOfAtMostSoManyRows) {
  // Ten rows give 4, 4 and the 2 left over; a band never reaches across the gap into the next run.
  EXPECT_EQ(CutIntoBands({{0, 10}, {12, 13}}, 4), (Runs{{0, 4}, {4, 8}, {8, 10}, {12, 13}}));
  // A limit of 0 still cuts one row at a time.
  EXPECT_EQ(CutIntoBands({{3, 5}}, 0), (Runs{{3, 4}, {4, 5}}));
}

TEST(Bands, TheColumnsBetweenTheFirstAndLastIndexNotZero) {
  constexpr std::size_t W = 37;  // not a multiple of the 8 bytes read at a time
  std::vector<std::uint8_t> frame(W * 4, 0);
  frame[1 * W + 20] = 3;
  frame[2 * W + 9] = 1;
  frame[2 * W + 10] = 1;
  frame[3 * W + 36] = 2;
  EXPECT_EQ(NonZeroColumns(frame.data(), W, 0, 1), std::nullopt);
  EXPECT_EQ(NonZeroColumns(frame.data(), W, 1, 2), (ColumnSpan{20, 21}));
  // The span covers both rows together: its start, 9, is from row 2 and its end, 21, from row 1's
  // pixel at 20.
  EXPECT_EQ(NonZeroColumns(frame.data(), W, 1, 3), (ColumnSpan{9, 21}));
  EXPECT_EQ(NonZeroColumns(frame.data(), W, 0, 4), (ColumnSpan{9, 37}));
  frame[0] = 5;
  EXPECT_EQ(NonZeroColumns(frame.data(), W, 0, 1), (ColumnSpan{0, 1}));
}

TEST(Bands, ABlockLandsAsTheWholeFrameScaledWouldShowIt) {
  constexpr std::size_t W = 45;
  constexpr std::size_t H = 7;
  // A fixed seed gives the same frame on each run, so a failure can be repeated.
  std::mt19937 random(3);
  std::vector<std::uint8_t> frame(W * H);
  for (std::uint8_t& index : frame) index = static_cast<std::uint8_t>(random() & 15);
  std::array<std::uint32_t, 16> colours{};
  for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x010203 * (i + 1);
  for (const auto& [scaleX, scaleY] : {std::pair{1, 1}, {2, 2}, {3, 3}, {2, 4}}) {
    SCOPED_TRACE(std::to_string(scaleX) + "x" + std::to_string(scaleY));
    const std::size_t outWidth = W * scaleX;
    const std::size_t outHeight = H * scaleY;
    // The 12 spare bytes a row make the pitch differ from the row's width, so mixing up the two
    // shifts the pixels.
    const std::size_t pitch = outWidth * 4 + 12;
    std::vector<std::uint8_t> whole(pitch * outHeight, 0xEE);
    ExpandFrameScaled(frame.data(), W, H, colours.data(), whole.data(), pitch, outWidth, outHeight);
    std::vector<std::uint8_t> block(pitch * outHeight, 0xEE);
    const ColumnSpan columns{3, 42};
    // The block lands where it shows in the whole frame, with its rows as far apart.
    ExpandBlockScaled(frame.data(), W, 2, 6, columns, colours.data(), scaleX, scaleY,
                      block.data() + 2 * scaleY * pitch + 3 * scaleX * 4, pitch);
    for (std::size_t y = 0; y < outHeight; ++y) {
      for (std::size_t x = 0; x < outWidth; ++x) {
        // At 2x2, rows 2 to 5 land on y 4 to 11 and columns 3 to 41 on x 6 to 83. Pixels outside
        // must keep the 0xEE fill.
        const bool inside =
            y >= 2u * scaleY && y < 6u * scaleY && x >= 3u * scaleX && x < 42u * scaleX;
        std::uint32_t got, want;
        std::memcpy(&got, &block[y * pitch + x * 4], 4);
        std::memcpy(&want, &whole[y * pitch + x * 4], 4);
        ASSERT_EQ(got, inside ? want : 0xEEEEEEEEu) << "at (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(PictureRect, TheLargest4To3RectangleCentred) {
  EXPECT_EQ(PictureRect(1280, 960), (PixelRect{0, 0, 1280, 960}));
  // 960 rows allow 1280 columns; the 120 left over are split, 60 a side.
  EXPECT_EQ(PictureRect(1400, 960), (PixelRect{60, 0, 1280, 960}));
  EXPECT_EQ(PictureRect(1280, 1024), (PixelRect{0, 32, 1280, 960}));
  EXPECT_EQ(PictureRect(1920, 1080), (PixelRect{240, 0, 1440, 1080}));
  EXPECT_EQ(DefaultWindowScale(1920, 1200), 2);
  // 1080 / 480 is 2.25, and only whole scales count.
  EXPECT_EQ(DefaultWindowScale(1920, 1080), 2);
  EXPECT_EQ(DefaultWindowScale(800, 600), 1);
  // Never below 1, even where 640x480 does not fit.
  EXPECT_EQ(DefaultWindowScale(600, 400), 1);
}

TEST(PictureRect, TheDefaultWindowStaysWithin8192ASideOnAnyDesktop) {
  // 13 times 640x480 would fit these desktops, and is past the limit.
  for (const auto& [width, height] : {std::pair{8320, 6240}, {8960, 6720}, {65535, 65535}}) {
    EXPECT_EQ(DefaultWindowScale(width, height), 12) << width << "x" << height;
  }
  // Exactly 12 times 640x480: a window as large as the desktop still counts as fitting.
  EXPECT_EQ(DefaultWindowScale(7680, 5760), 12);
}

}  // namespace
