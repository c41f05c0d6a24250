// Big WebP files, made by cwebp from a PNG in the test, converted fitted within the readers'
// bound of 256 MiB of decode memory: a lossless one, which libwebp decodes whole before it
// scales, up to the bound and refused past it; a lossy one of the same size through the scaler.
// Each conversion runs in a child whose address space is the bound more than it had, so that a
// decode that passes the bound fails there instead of growing.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "companions/common/failure.h"
#include "companions/common/source_image.h"
#include "companions/convert/image_to_picture.h"
#include "tests/support/test_support.h"

// AddressSanitizer reserves terabytes of address space for its shadow: there the decode runs
// unlimited, and only the refusal is checked.
#if defined(__SANITIZE_ADDRESS__)
#define SANITIZED_ADDRESSES 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SANITIZED_ADDRESSES 1
#endif
#endif
#ifdef SANITIZED_ADDRESSES
constexpr bool LimitAddressSpace = false;
#else
constexpr bool LimitAddressSpace = true;
#endif

namespace {

constexpr rlim_t BoundBytes = rlim_t{256} << 20;
// What the converter and the test hold beside the decode: rows, the picture, the file.
constexpr rlim_t BesideBytes = rlim_t{16} << 20;

// A PNG with rows of (y, y >> 3, 0), written a row at a time.
void WriteRowsPng(const std::string& path, int width, int height) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_compression_level(png, 1);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<png_byte>(y);
      row[3 * x + 1] = static_cast<png_byte>(y >> 3);
      row[3 * x + 2] = 0;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  std::fclose(file);
}

std::string MakeWebpFile(int width, int height, const std::string& how, const std::string& webp) {
  const std::string png = "rows.png";
  WriteRowsPng(png, width, height);
  const std::string command = "cwebp -quiet " + how + " " + png + " -o " + webp;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return webp;
}

// The address space this process holds now.
rlim_t AddressSpaceBytes() {
  std::ifstream statm("/proc/self/statm");
  rlim_t pages = 0;
  statm >> pages;
  return pages * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
}

// Converts the file fitted in a child held to the bound: its failure's text, empty when it
// converted. The file is opened before, by this process: the open is no part of the decode.
std::string ConvertWithinBound(const std::string& path) {
  auto source = OpenSourceImage(path);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return "no pipe";
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    if (LimitAddressSpace) {
      const rlim_t limit = AddressSpaceBytes() + BoundBytes + BesideBytes;
      const rlimit space{limit, limit};
      setrlimit(RLIMIT_AS, &space);
    }
    std::string failure;
    try {
      ToPictureOptions fit;
      fit.fit = true;
      PictureFromSource(*source, fit);
    } catch (const Failure& refused) {
      failure = refused.what();
    } catch (const std::bad_alloc&) {
      failure = "out of memory";
    }
    if (write(pipeEnds[1], failure.data(), failure.size()) < 0) std::_Exit(2);
    std::_Exit(0);
  }
  close(pipeEnds[1]);
  std::string failure;
  char text[512];
  for (ssize_t got; (got = read(pipeEnds[0], text, sizeof text)) > 0;) {
    failure.append(text, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return failure;
}

TEST(WebpMemory, ABigWebpIsConvertedWithinTheBoundOrRefusedForIt) {
  struct Case {
    int side;
    const char* how;
    bool converted;
  };
  // Lossless, 8000 a side holds 244 MiB of stored pixels, 8200 a side 256.5 MiB.
  const Case cases[] = {
      {8000, "-lossless -z 0", true},
      {8200, "-lossless -z 0", false},
      {8200, "-q 50 -m 0", true},
  };
  int made = 0;
  ScratchDir scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.side) + " " + c.how);
    const std::string file =
        MakeWebpFile(c.side, c.side, c.how, "rows" + std::to_string(++made) + ".webp");
    const std::string failure = ConvertWithinBound(file);
    if (c.converted) {
      EXPECT_EQ(failure, "");
    } else {
      EXPECT_EQ(failure, file + ": unreadable WebP: too big to decode within 256 MiB");
    }
  }
}

}  // namespace
