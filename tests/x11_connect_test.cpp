// Connecting to the X server: the server's setup read within its lengths, whatever it claims,
// and a connection that cannot start its thread.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "platform/host/x11/x11_connection.h"
#include "platform/host/x11/x11_setup.h"
#include "tests/support/x11_setups.h"

namespace {

// The bytes 4-byte aligned, as libxcb holds them.
struct Aligned {
  std::vector<std::uint32_t> words;
  std::size_t size;
  explicit Aligned(const std::vector<std::uint8_t>& bytes)
      : words((bytes.size() + 3) / 4), size(bytes.size()) {
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  }
  std::span<const std::uint8_t> Bytes() const {
    return {reinterpret_cast<const std::uint8_t*>(words.data()), size};
  }
};

TEST(X11Setup, TheScreenOfAWellFormedSetup) {
  const Aligned setup(X11SetupBytes({.screens = 3}));
  for (int number = 0; number < 3; ++number) {
    const xcb_screen_t* screen = UsableScreen(setup.Bytes(), number);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->root, 0x100u + static_cast<unsigned>(number));
    EXPECT_EQ(screen->width_in_pixels, 1920);
    EXPECT_EQ(screen->root_depth, 24);
  }
  EXPECT_EQ(UsableScreen(setup.Bytes(), 3), nullptr);
  EXPECT_EQ(UsableScreen(setup.Bytes(), -1), nullptr);
  EXPECT_EQ(UsableScreen(Aligned(X11SetupBytes({.rgb = false})).Bytes(), 0), nullptr);
}

TEST(X11Setup, OnlyADepthThatHoldsTheFramesPixelsIsTaken) {
  // A depth of 0 with a TrueColor visual and a 32-bit pixmap format of its own is no screen.
  for (const auto& [depth, taken] :
       {std::pair{0, false}, {1, false}, {16, false}, {24, true}, {32, true}}) {
    EXPECT_EQ(UsableScreen(Aligned(X11SetupBytes({.depth = depth})).Bytes(), 0) != nullptr, taken)
        << depth;
  }
}

TEST(X11Setup, ASetupClaimingMoreThanItSendsHasNoScreen) {
  const X11SetupShape hostile[] = {
      {.formats = 255, .formatsSent = 3},
      {.screens = 255, .screensSent = 1},
      {.vendorLength = 65535, .vendorSent = 20},
      {.vendorLength = 65535,
       .formats = 255,
       .screens = 255,
       .vendorSent = 0,
       .formatsSent = 0,
       .screensSent = 0},
  };
  for (const X11SetupShape& shape : hostile) {
    const Aligned setup(X11SetupBytes(shape));
    // Number 0 lies within what was sent only where the screens were cut short.
    for (int number : {0, 1, 254}) {
      const xcb_screen_t* screen = UsableScreen(setup.Bytes(), number);
      if (screen) {
        EXPECT_LE(reinterpret_cast<const std::uint8_t*>(screen + 1),
                  setup.Bytes().data() + setup.size);
      }
    }
    EXPECT_EQ(UsableScreen(setup.Bytes(), 1), nullptr);
  }
  // Cut anywhere, a setup never reads past its end.
  const std::vector<std::uint8_t> whole = X11SetupBytes({});
  for (std::size_t cut = 0; cut < whole.size(); ++cut) {
    const Aligned setup({whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)});
    EXPECT_EQ(UsableScreen(setup.Bytes(), 0), nullptr) << cut;
  }
}

// The address space this process holds now.
rlim_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Connects with too little address space left for a thread's stack; exits 0 with no display.
[[noreturn]] void StartWithoutRoom() {
  unsetenv("DISPLAY");
  const rlim_t limit = AddressSpaceBytes() + 2 * 1024 * 1024;
  const rlimit space{limit, limit};
  setrlimit(RLIMIT_AS, &space);
  X11Startup startup;
  std::_Exit(startup.Wait() == nullptr ? 0 : 1);
}

TEST(X11StartupDeathTest, NoThreadToBeHadIsNoDisplayNotTheEnd) {
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(StartWithoutRoom(), testing::ExitedWithCode(0), "");
}

}  // namespace
