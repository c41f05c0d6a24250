// The X server's connection setup, as a hostile or broken server may send it: the screen the
// display would take is read within the bytes sent, and lies wholly within them. The first
// byte is the screen's number, the rest the setup as libxcb holds it.
#include <cstring>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/host/x11/x11_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int number = data[0];
  // Aligned as libxcb's copy is, and no larger than what was sent, so that a read past it is
  // caught.
  std::vector<std::uint32_t> words((size - 1 + 3) / 4);
  if (size > 1) std::memcpy(words.data(), data + 1, size - 1);
  const std::span<const std::uint8_t> setup(reinterpret_cast<const std::uint8_t*>(words.data()),
                                            size - 1);
  const xcb_screen_t* screen = UsableScreen(setup, number);
  if (!screen) return 0;
  const auto* begin = reinterpret_cast<const std::uint8_t*>(screen);
  FUZZ_CHECK(begin >= setup.data() && begin + sizeof *screen <= setup.data() + setup.size());
  FUZZ_CHECK(screen->root_depth != 0);
  return 0;
}
