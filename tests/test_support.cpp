/*
 * Runs the viewer on a headless display with its console text captured, and makes scratch
 * directories and bit images for tests. ScratchDir changes the working directory of the whole
 * process, so relative names given to the viewer are found there until the object is destroyed.
 */
#include "tests/test_support.h"

#include <fstream>
#include <random>
#include <sstream>

#include "image/bit_image_encoder.h"
#include "platform/host.h"
#include "viewer/viewer.h"

RunResult RunViewer(HeadlessDisplay& display, std::vector<std::string> arguments) {
  return RunCapturingConsole(display, std::move(arguments), ViewerMain);
}

ScratchDir::ScratchDir() {
  static std::mt19937_64 random{std::random_device{}()};
  path_ = std::filesystem::temp_directory_path() / ("tarvenox-test-" + std::to_string(random()));
  std::filesystem::create_directories(path_);
  previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

ScratchDir::~ScratchDir() {
  // Leaves the directory before deleting it.
  std::filesystem::current_path(previous_);
  std::error_code ignored;
  // Gives the owner's rights back first, in case a test removed them and deletion would be
  // refused.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

void ScratchDir::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  // `name` may contain subdirectories, which are made here; an existing file is replaced.
  std::filesystem::path file = path_ / name;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Takes a plain function pointer, so a lambda passed here cannot capture.
std::vector<std::uint8_t> MakeImage(int width, int height, int (*pixel)(int x, int y)) {
  return EncodeBitImage(width, height, pixel);
}

std::vector<std::uint8_t> MakeFilledImage(int width, int height, int index) {
  const std::vector<std::uint8_t> indices(
      static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
      static_cast<std::uint8_t>(index));
  return EncodeBitImage(width, height, indices);
}
