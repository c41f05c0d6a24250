#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "image/bit_image.h"
#include "platform/adapter/adapter.h"
#include "platform/adapter/text_cells.h"
#include "platform/graphics.h"
#include "tests/support/run_program.h"
#include "tests/support/test_support.h"

#if defined(__SANITIZE_ADDRESS__)
#define WITH_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WITH_ADDRESS_SANITIZER 1
#endif
#endif
#ifdef WITH_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#define POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
#else
#define POISON(address, size) ((void)(address), (void)(size))
#define UNPOISON(address, size) ((void)(address), (void)(size))
#endif

namespace {

int Pattern(int x, int y) {
  return (x * 7 + y * 3 + x / 16) % 16;
}

// Fills the screen with something that is not a picture: a noise of indices and a line of
// text across the picture's right edge and bottom.
void FillScreen() {
  Adapter& adapter = TheAdapter();
  for (std::size_t i = 0; i < adapter.frame.indices.size(); ++i) {
    adapter.frame.indices[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 28);
  }
  for (int column = 1; column <= 80; ++column) {
    DrawTextCell(adapter, column, 2, static_cast<std::uint8_t>('A' + column % 26), 14);
  }
}

struct DrawCase {
  const char* name;
  int width, height;
  std::int16_t mode;
  int rowsDrawn;
};

class DrawBitImageCases : public testing::TestWithParam<DrawCase> {};

// Inside the rectangle every pixel is the picture's, whatever was there (text included);
// outside it nothing changes; the buffer is left as it was.
TEST_P(DrawBitImageCases, ReplacesExactlyThePictureRectangle) {
  const DrawCase& c = GetParam();
  RunWithGraphics(
      [&] {
        FillScreen();
        std::vector<std::uint8_t> image = MakeImage(c.width, c.height, Pattern);
        image[image.size() - 1] = 0x5A;  // trailing bytes of any value
        const std::vector<std::uint8_t> asRead = image;
        const std::vector<std::uint8_t> before(TheAdapter().frame.indices.begin(),
                                               TheAdapter().frame.indices.end());

        DrawBitImage(0, 0, image, CopyPut);

        EXPECT_EQ(image, asRead);
        const Frame& frame = TheAdapter().frame;
        for (int y = 0; y < frame.height; ++y) {
          for (int x = 0; x < frame.width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * frame.width + x;
            const bool inside = x < c.width && y < c.rowsDrawn;
            ASSERT_EQ(frame.indices[at], inside ? Pattern(x, y) : before[at])
                << (inside ? "inside" : "outside") << " at " << x << "," << y;
          }
        }
      },
      c.mode);
}

INSTANTIATE_TEST_SUITE_P(Sizes, DrawBitImageCases,
                         testing::Values(DrawCase{"Vga272x480", 272, 480, ModeVgaHigh, 480},
                                         DrawCase{"Ega272x480", 272, 480, ModeEgaHigh, 350},
                                         DrawCase{"Vga8x480", 8, 480, ModeVgaHigh, 480},
                                         DrawCase{"Ega8x480", 8, 480, ModeEgaHigh, 350},
                                         DrawCase{"Vga640x204", 640, 204, ModeVgaHigh, 204},
                                         DrawCase{"Ega640x204", 640, 204, ModeEgaHigh, 204},
                                         DrawCase{"Vga1x1", 1, 1, ModeVgaHigh, 1},
                                         DrawCase{"Vga300x17", 300, 17, ModeVgaHigh, 17},
                                         // Sticking out on the right: not drawn at all, never cut.
                                         DrawCase{"Vga641x1", 641, 1, ModeVgaHigh, 0}),
                         [](const auto& drawCase) { return std::string(drawCase.param.name); });

// On the 350-row screen the rows of a 480-row picture below the screen are never read: they
// are made unreadable for the address sanitizer.
TEST(DrawBitImage, ReadsNothingAfterTheLastRowDrawn) {
  RunWithGraphics(
      [] {
        const std::vector<std::uint8_t> image = MakeImage(272, 480, Pattern);
        // The header and 350 rows of 4 planes of 34 bytes.
        const std::size_t drawnBytes = 4 + 350 * 4 * 34;
        // Placed so that the first unread byte starts a shadow granule of the sanitizer.
        const std::size_t offset = (8 - drawnBytes % 8) % 8;
        std::vector<std::uint8_t> block(offset + image.size());
        std::memcpy(block.data() + offset, image.data(), image.size());
        std::uint8_t* unread = block.data() + offset + drawnBytes;
        const std::size_t unreadBytes = image.size() - drawnBytes;
        POISON(unread, unreadBytes);
        DrawBitImage(0, 0, std::span(block.data() + offset, image.size()), CopyPut);
        UNPOISON(unread, unreadBytes);
        EXPECT_EQ(TheAdapter().frame.indices[349 * 640 + 271], Pattern(271, 349));
      },
      ModeEgaHigh);
}

}  // namespace
