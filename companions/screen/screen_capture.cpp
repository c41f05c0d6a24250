#include "companions/screen/screen_capture.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "companions/common/failure.h"
#include "companions/common/host_file.h"
#include "companions/common/palette_files.h"
#include "companions/common/shown_picture.h"
#include "companions/common/stop_cleanup.h"
#include "platform/files/safe_open.h"
#include "platform/host/headless/headless_display.h"
#include "platform/machine/run.h"
#include "platform/names/own_palette.h"
#include "viewer/viewer.h"

namespace {

// A directory of its own, removed with the object, or by a signal that ends the program.
class StageDirectory {
 public:
  StageDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvenox-convert-XXXXXX");
    StopsHeld held;
    if (!mkdtemp(pattern.data())) throw Failure("cannot make a directory to run the viewer in");
    path_ = pattern;
    try {
      removal_ = std::make_unique<RemovalOnStop>(pattern, RemovalOnStop::Kind::Directory);
    } catch (const Failure&) {
      rmdir(pattern.c_str());
      throw;
    }
  }
  ~StageDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  StageDirectory(const StageDirectory&) = delete;
  StageDirectory& operator=(const StageDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

  // Writes the file `name` in it, registered for removal before it is made.
  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = path_ / name;
    files_.push_back(std::make_unique<RemovalOnStop>(path.string(), RemovalOnStop::Kind::File));
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw Failure(path.string() + ": cannot write");
  }

 private:
  std::filesystem::path path_;
  std::unique_ptr<RemovalOnStop> removal_;
  std::vector<std::unique_ptr<RemovalOnStop>> files_;
};

std::vector<std::uint8_t> ReadWhole(const std::string& path) {
  HostFile file = HostFile::OpenRegular(path);
  std::vector<std::uint8_t> bytes(file.Length());
  file.ReadExactly(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

ScreenShot ViewerScreen(const std::string& picture, const std::optional<std::string>& palette,
                        bool ega) {
  const std::filesystem::path path(picture);
  const std::string directory = path.parent_path().string();
  const std::optional<DirectoryNames> names = ReadDirectoryNames(directory);
  const std::optional<std::string> dosName =
      names ? names->DosNameOf(path.filename().string()) : std::nullopt;
  if (!dosName) throw Failure(picture + ": the viewer finds no file of this name");
  ReadPicture(picture);  // the reason, when it is no picture the viewer shows
  // Under the name the viewer finds it by where it is (its alias for a long name), which the
  // panel shows, and its palette under the name that pairs with that one.
  StageDirectory stage;
  stage.Write(*dosName, ReadWhole(picture));
  const std::optional<std::filesystem::path> paletteFile =
      palette ? std::optional<std::filesystem::path>(*palette) : FindOwnPalette(picture);
  if (paletteFile) {
    // As far as a palette's length: the viewer looks at no more.
    std::optional<std::vector<std::uint8_t>> bytes;
    try {
      bytes = ReadPaletteFile(*paletteFile);
    } catch (const Failure&) {
      if (palette) throw;
    }
    if (bytes) stage.Write(OwnPaletteName(*dosName), *bytes);
  }

  HeadlessDisplay display;
  std::ostringstream console;
  RunSetup setup;
  setup.arguments = {(stage.path() / *dosName).string()};
  if (ega) setup.arguments.push_back("/e");
  setup.display = &display;
  setup.console = &console;
  // No key is scripted: the wait after the first picture ends the run with a break.
  RunProgram(std::move(setup), ViewerMain);
  if (display.waits.empty()) {
    std::string said = console.str();
    said = said.substr(0, said.find_first_of("\r\n", said.find_first_not_of("\r\n")));
    throw Failure(picture + ": the viewer showed nothing" + (said.empty() ? "" : ": " + said));
  }
  const ShownFrame& frame = display.waits.front();
  return ScreenShot{frame.width, frame.height, frame.indices, frame.colours, *dosName};
}
