// What the X11 display reads of the server's replies, whatever the server or another client put
// in them: each read within the bytes that came, every index compared with the count there is.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/host/x11/x11_replies.h"
#include "platform/host/x11/x11_reply.h"
#include "tests/support/x11_setups.h"

namespace {

// A GetProperty reply: `claimed` values of `format` bits in its head, `values` after it.
std::vector<std::uint8_t> PropertyReply(const std::vector<std::uint32_t>& values,
                                        std::uint32_t claimed, std::uint8_t format = 32) {
  return X11ReplyBytes(format, claimed, values);
}

std::vector<std::uint8_t> PropertyReply(const std::vector<std::uint32_t>& values) {
  return PropertyReply(values, static_cast<std::uint32_t>(values.size()));
}

constexpr WindowSize Screen{1920, 1200};

TEST(X11Replies, TheWorkAreaOfTheCurrentDesktopWithinTheScreen) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> workArea;
    std::vector<std::uint8_t> desktop;
    PixelRect usable;
  };
  const std::vector<std::uint8_t> one = PropertyReply({0, 0, 1920, 1200});
  const std::vector<std::uint8_t> two = PropertyReply({0, 0, 1920, 1200, 0, 30, 1920, 1170});
  const Case cases[] = {
      {"the second desktop's", two, PropertyReply({1}), {0, 30, 1920, 1170}},
      {"no desktop named", two, {}, {0, 0, 1920, 1200}},
      // Cast to int, 4294967283 is -13, which passed a signed check of the count.
      {"a desktop far past the list", one, PropertyReply({4294967283u}), {0, 0, 1920, 1200}},
      // 4 times 0x40000000 is 0 in 32 bits.
      {"a desktop whose area's index wraps", two, PropertyReply({0x40000001u}), {0, 0, 1920, 1200}},
      {"a desktop reply claiming a value it lacks", two, PropertyReply({}, 1), {0, 0, 1920, 1200}},
      {"an area list claiming more than it carries",
       PropertyReply({0, 30, 1920, 1170}, 64),
       PropertyReply({0}),
       {0, 0, 1920, 1200}},
      {"values of 8 bits", PropertyReply({0, 30, 1920, 1170}, 16, 8), {}, {0, 0, 1920, 1200}},
      {"less than one area", PropertyReply({0, 30, 1920}), {}, {0, 0, 1920, 1200}},
      {"an empty area", PropertyReply({0, 30, 0, 1170}), {}, {0, 0, 1920, 1200}},
      {"an area past the screen",
       PropertyReply({4294967295u, 0, 100, 100}),
       {},
       {0, 0, 1920, 1200}},
      {"an area larger than the screen",
       PropertyReply({100, 30, 4294967295u, 4000}),
       {},
       {100, 30, 1820, 1170}},
      {"a reply cut inside its head", {1, 32, 0, 0, 0}, {}, {0, 0, 1920, 1200}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorkAreaOf(c.workArea, c.desktop, Screen), c.usable) << c.what;
  }
}

TEST(X11Replies, AListOfAtomsIsSearchedAsFarAsItGoes) {
  EXPECT_TRUE(X11Values(PropertyReply({5, 7, 9})).Contains(9));
  EXPECT_FALSE(X11Values(PropertyReply({5, 7, 9})).Contains(11));
  // The value claimed past the end is never read.
  EXPECT_FALSE(X11Values(PropertyReply({5, 7, 9}, 4)).Contains(9));
  EXPECT_EQ(X11Values(PropertyReply({5, 7, 9}, 2)).Count(), 2u);
  EXPECT_FALSE(X11Values(PropertyReply({5, 7, 9}, 2)).Contains(9));
}

TEST(X11Replies, KeyboardTablesAreReadAsFarAsTheReplyGoes) {
  // A modifier map claiming 255 key codes a modifier, with 8 sent: read up to its end alone.
  std::vector<std::uint8_t> modifiers(32 + 8, 0);
  modifiers[0] = 1;
  modifiers[1] = 255;
  modifiers[4] = 2;
  // A keyboard map claiming 255 symbols a key, with one sent.
  std::vector<std::uint8_t> mapping(32 + 4, 0);
  mapping[0] = 1;
  mapping[1] = 255;
  mapping[4] = 1;
  mapping[32] = 'a';
  X11Keyboard keyboard;
  ApplyKeyboardReplies(keyboard, 8, mapping, modifiers);
  EXPECT_EQ(keyboard.SymbolOf(8, 0), Keysym{'a'});
  EXPECT_EQ(keyboard.SymbolOf(9, 0), 0u);
  EXPECT_EQ(keyboard.SymbolOf(255, 0), 0u);
  // Replies cut inside their heads change nothing.
  ApplyKeyboardReplies(keyboard, 8, {mapping.data(), 4}, {modifiers.data(), 1});
}

TEST(X11Replies, KeyCodesAskedFromTheFirstToTheLast) {
  EXPECT_EQ(KeycodeCount(8, 255), 248);
  EXPECT_EQ(KeycodeCount(8, 8), 1);
  EXPECT_EQ(KeycodeCount(200, 8), 0);
  EXPECT_EQ(KeycodeCount(0, 255), 255);
}

TEST(X11Replies, ARequestMustCarryARowOfTheWidestWindow) {
  // A request's header is 24 bytes; a row of 8192 pixels 32768.
  EXPECT_EQ(LargestPutOf(65535), std::optional<std::size_t>{65535 * 4 - 24});
  EXPECT_EQ(LargestPutOf(4194303), std::optional<std::size_t>{4194303ull * 4 - 24});
  EXPECT_EQ(LargestPutOf(8198), std::optional<std::size_t>{8198 * 4 - 24});
  EXPECT_EQ(LargestPutOf(8197), std::nullopt);
  EXPECT_EQ(LargestPutOf(0), std::nullopt);
}

TEST(X11Replies, AWindowsSizeFromAWholeGeometryReply) {
  xcb_get_geometry_reply_t geometry{};
  geometry.response_type = 1;
  geometry.width = 1280;
  geometry.height = 960;
  // 32 bytes on the wire, of which the struct names 24.
  std::vector<std::uint8_t> bytes(32);
  std::memcpy(bytes.data(), &geometry, sizeof geometry);
  EXPECT_EQ(GeometrySize(bytes), (WindowSize{1280, 960}));
  EXPECT_EQ(GeometrySize({bytes.data(), 16}), std::nullopt);
  EXPECT_EQ(GeometrySize({}), std::nullopt);
}

}  // namespace
