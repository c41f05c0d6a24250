// Starts a picture viewer and times it from the exec to the first moment its picture is on
// screen, read back from the X server; then how often the waiting program wakes up, and its peak
// resident memory. The same detector judges every program, so their times compare.
//
//   first_pixel PICTURE.ppm SCALE IDLE_MS [centred] -- program [arguments...]
//
// PICTURE.ppm is the picture the program must show (P6), SCALE how many screen pixels one
// picture pixel takes in its window; the picture sits at the window's top left corner, or with
// "centred" in its middle (rounded down to the left and up, as feh places it). Up to 24
// pixels spread over the picture are probed at their centres, and the picture counts as shown
// when every probe has its colour in some top-level window. IDLE_MS > 0 then counts the
// program's wake-ups (context switches of all its threads) over that many milliseconds, after a
// settling pause. Prints: first_pixel_us wake_ups_per_second peak_rss_kb.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

struct Probe {
  int x = 0;
  int y = 0;
  std::uint32_t rgb = 0;
};

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

Picture ReadPpm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int maxValue = 0;
  Picture picture;
  in >> magic >> picture.width >> picture.height >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || picture.width <= 0 || picture.height <= 0) {
    std::fprintf(stderr, "first_pixel: %s is not an 8-bit P6 picture\n", path);
    std::exit(2);
  }
  picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
  in.read(reinterpret_cast<char*>(picture.rgb.data()),
          static_cast<std::streamsize>(picture.rgb.size()));
  return picture;
}

// Up to 24 pixels of a grid over the picture, spread from its top row of the grid to its bottom
// one, so that a picture sent from the top down counts only once it is whole; black ones are
// left out, since a fresh window may be black.
std::vector<Probe> ChooseProbes(const Picture& picture) {
  std::vector<Probe> candidates;
  constexpr int Steps = 6;
  constexpr std::size_t Count = 24;
  for (int gy = 0; gy < Steps; ++gy) {
    for (int gx = 0; gx < Steps; ++gx) {
      const int x = (2 * gx + 1) * picture.width / (2 * Steps);
      const int y = (2 * gy + 1) * picture.height / (2 * Steps);
      const std::uint8_t* p = &picture.rgb[(static_cast<std::size_t>(y) * picture.width + x) * 3];
      const std::uint32_t rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      if (rgb != 0) candidates.push_back({x, y, rgb});
    }
  }
  if (candidates.size() <= Count) return candidates;
  std::vector<Probe> probes;
  for (std::size_t i = 0; i < Count; ++i) {
    probes.push_back(candidates[i * (candidates.size() - 1) / (Count - 1)]);
  }
  return probes;
}

std::int64_t NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
}

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> Take(T* reply) {
  return Reply<T>(reply, &std::free);
}

// Whether the screen shows the picture in one of the top-level windows now.
bool Shown(xcb_connection_t* connection, xcb_window_t root, const std::vector<Probe>& probes,
           const Picture& picture, int scale, bool centred) {
  auto tree = Take(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
  if (!tree) return false;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  std::vector<xcb_get_geometry_cookie_t> geometries;
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  for (int i = 0; i < count; ++i) {
    geometries.push_back(xcb_get_geometry(connection, children[i]));
    attributes.push_back(xcb_get_window_attributes(connection, children[i]));
  }
  std::vector<std::pair<int, int>> origins;
  for (int i = 0; i < count; ++i) {
    auto geometry = Take(xcb_get_geometry_reply(connection, geometries[i], nullptr));
    auto attribute = Take(xcb_get_window_attributes_reply(connection, attributes[i], nullptr));
    if (!geometry || !attribute || attribute->map_state != XCB_MAP_STATE_VIEWABLE) continue;
    if (geometry->width < picture.width * scale || geometry->height < picture.height * scale) {
      continue;
    }
    int left = geometry->x + geometry->border_width;
    int top = geometry->y + geometry->border_width;
    if (centred) {
      left += (geometry->width - picture.width * scale) / 2;
      top += (geometry->height - picture.height * scale) / 2;
    }
    origins.emplace_back(left, top);
  }
  for (const auto& [left, top] : origins) {
    std::vector<xcb_get_image_cookie_t> cookies;
    for (const Probe& probe : probes) {
      cookies.push_back(xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root,
                                      static_cast<std::int16_t>(left + probe.x * scale + scale / 2),
                                      static_cast<std::int16_t>(top + probe.y * scale + scale / 2),
                                      1, 1, ~0u));
    }
    bool all = true;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      auto image = Take(xcb_get_image_reply(connection, cookies[i], nullptr));
      if (!image || xcb_get_image_data_length(image.get()) < 4) {
        all = false;
        continue;
      }
      std::uint32_t pixel = 0;
      std::memcpy(&pixel, xcb_get_image_data(image.get()), 4);
      if ((pixel & 0xFFFFFF) != probes[i].rgb) all = false;
    }
    if (all) return true;
  }
  return false;
}

// Context switches of every thread of `pid` so far: each one is a wake-up or a preemption.
long ContextSwitches(pid_t pid) {
  long total = 0;
  const std::filesystem::path tasks = "/proc/" + std::to_string(pid) + "/task";
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    std::ifstream status(task.path() / "status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
          line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
        total += std::atol(line.c_str() + line.find(':') + 1);
      }
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  const bool centred = argc > 4 && std::strcmp(argv[4], "centred") == 0;
  const int dashes = centred ? 5 : 4;
  if (argc < dashes + 2 || std::strcmp(argv[dashes], "--") != 0) {
    std::fprintf(stderr,
                 "usage: first_pixel PICTURE.ppm SCALE IDLE_MS [centred] -- program [args...]\n");
    return 2;
  }
  char** program = argv + dashes + 1;
  const Picture picture = ReadPpm(argv[1]);
  const int scale = std::atoi(argv[2]);
  const int idleMs = std::atoi(argv[3]);
  const std::vector<Probe> probes = ChooseProbes(picture);
  if (probes.empty() || scale < 1) {
    std::fprintf(stderr, "first_pixel: nothing to probe\n");
    return 2;
  }

  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) {
    std::fprintf(stderr, "first_pixel: no X display\n");
    return 2;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  // The last program's window may still be going away.
  const std::int64_t clearBy = NowNs() + 2'000'000'000;
  while (Shown(connection, root, probes, picture, scale, centred)) {
    if (NowNs() > clearBy) {
      std::fprintf(stderr, "first_pixel: the picture is on screen before the program starts\n");
      return 2;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const std::int64_t start = NowNs();
  if (posix_spawnp(&pid, program[0], &actions, nullptr, program, environ) != 0) {
    std::fprintf(stderr, "first_pixel: cannot start %s\n", program[0]);
    return 2;
  }
  std::int64_t shown = 0;
  const std::int64_t deadline = start + 10'000'000'000;
  int status = 0;
  while (!shown) {
    if (Shown(connection, root, probes, picture, scale, centred)) {
      shown = NowNs();
    } else if (NowNs() > deadline || waitpid(pid, &status, WNOHANG) == pid) {
      std::fprintf(stderr, "first_pixel: %s never showed the picture\n", program[0]);
      if (NowNs() > deadline) kill(pid, SIGKILL);
      return 1;
    }
  }

  double wakeUpsPerSecond = 0;
  if (idleMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const long before = ContextSwitches(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    wakeUpsPerSecond = static_cast<double>(ContextSwitches(pid) - before) * 1000.0 / idleMs;
  }
  // Ended as a user would end it; a program that does not go within two seconds is killed.
  kill(pid, SIGTERM);
  rusage usage{};
  pid_t ended = 0;
  for (int tries = 0; tries < 200 && ended == 0; ++tries) {
    ended = wait4(pid, &status, WNOHANG, &usage);
    if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    kill(pid, SIGKILL);
    ended = wait4(pid, &status, 0, &usage);
  }
  if (ended != pid) return 1;
  std::printf("%lld %.1f %ld\n", static_cast<long long>((shown - start) / 1000), wakeUpsPerSecond,
              usage.ru_maxrss);
  xcb_disconnect(connection);
  return 0;
}
