// Two ways to get a 640x480 frame onto a 1280x960 window of an X server, timed to the server's
// answer after the last request, so that the server's own work counts:
//   ClientScaled: the client expands the frame at twice its size into shared memory and the
//     server copies it (what the X11 display does, there in bands);
//   ServerScaled: the client expands it at its own size into a shared-memory pixmap and the
//     server scales it by RENDER with a nearest filter: a quarter of the bytes to write, but
//     every output pixel goes through the server's scaling loop;
// each also in bands of 48 frame rows, each band sent as soon as it is expanded so that the
// server works on one while the client writes the next (as the X11 display does); and a copy
// of the window's 4.9 MB within the client, for scale. Needs an X server with
// MIT-SHM and RENDER: xvfb-run -s "-screen 0 1920x1200x24" build/bench/x11_upload_bench
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/render.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "platform/host/frame_presentation.h"

namespace {

constexpr int FrameWidth = 640;
constexpr int FrameHeight = 480;
constexpr int WindowWidth = 1280;
constexpr int WindowHeight = 960;
constexpr std::size_t WindowBytes = std::size_t{WindowWidth} * WindowHeight * 4;

struct Server {
  xcb_connection_t* c = nullptr;
  xcb_screen_t* screen = nullptr;
  xcb_window_t window = 0;
  xcb_gcontext_t gc = 0;
  xcb_shm_seg_t segment = 0;
  std::uint8_t* pixels = nullptr;
  xcb_pixmap_t framePixmap = 0;
  xcb_render_picture_t source = 0;
  xcb_render_picture_t target = 0;
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(FrameWidth * FrameHeight);
  std::uint32_t colours[16];
  bool ready = false;

  Server() {
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return;
    screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    window = xcb_generate_id(c);
    const std::uint32_t black = screen->black_pixel;
    xcb_create_window(c, screen->root_depth, window, screen->root, 0, 0, WindowWidth, WindowHeight,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL,
                      &black);
    xcb_map_window(c, window);
    gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, nullptr);

    const int fd = memfd_create("bench", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, WindowBytes) != 0) return;
    void* mapped = mmap(nullptr, WindowBytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) return;
    pixels = static_cast<std::uint8_t*>(mapped);
    segment = xcb_generate_id(c);
    if (xcb_generic_error_t* error =
            xcb_request_check(c, xcb_shm_attach_fd_checked(c, segment, fd, 0))) {
      std::free(error);
      return;
    }
    framePixmap = xcb_generate_id(c);
    xcb_shm_create_pixmap(c, framePixmap, window, FrameWidth, FrameHeight, screen->root_depth,
                          segment, 0);
    if (!MakePictures()) return;

    std::mt19937 random(1);
    for (std::uint8_t& index : indices) index = static_cast<std::uint8_t>(random() & 15);
    for (std::uint32_t i = 0; i < 16; ++i) colours[i] = 0x00102030u * i;
    Sync();
    ready = !xcb_connection_has_error(c);
  }

  bool MakePictures() {
    auto* formats =
        xcb_render_query_pict_formats_reply(c, xcb_render_query_pict_formats(c), nullptr);
    if (!formats) return false;
    xcb_render_pictformat_t format = 0;
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats); it.rem;
         xcb_render_pictforminfo_next(&it)) {
      if (it.data->type == XCB_RENDER_PICT_TYPE_DIRECT && it.data->depth == screen->root_depth &&
          it.data->direct.red_mask == 0xff && it.data->direct.red_shift == 16) {
        format = it.data->id;
      }
    }
    std::free(formats);
    if (!format) return false;
    source = xcb_generate_id(c);
    target = xcb_generate_id(c);
    xcb_render_create_picture(c, source, framePixmap, format, 0, nullptr);
    xcb_render_create_picture(c, target, window, format, 0, nullptr);
    // Output pixel to frame pixel: half of each coordinate, in 16.16 fixed point.
    const xcb_render_transform_t half = {0x8000, 0, 0, 0, 0x8000, 0, 0, 0, 0x10000};
    xcb_render_set_picture_transform(c, source, half);
    xcb_render_set_picture_filter(c, source, 7, "nearest", 0, nullptr);
    return true;
  }

  void Sync() { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }
};

Server& TheServer() {
  static Server server;
  return server;
}

void BM_ClientScaled(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ready) return state.SkipWithError("no X server with MIT-SHM and RENDER");
  for (auto _ : state) {
    ExpandFrameScaled(s.indices.data(), FrameWidth, FrameHeight, s.colours, s.pixels,
                      WindowWidth * 4, WindowWidth, WindowHeight);
    xcb_shm_put_image(s.c, s.window, s.gc, WindowWidth, WindowHeight, 0, 0, WindowWidth,
                      WindowHeight, 0, 0, s.screen->root_depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                      s.segment, 0);
    s.Sync();
  }
}

void BM_ServerScaled(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ready) return state.SkipWithError("no X server with MIT-SHM and RENDER");
  for (auto _ : state) {
    ExpandFrameToColours(s.indices.data(), FrameWidth, FrameHeight, s.colours, s.pixels,
                         FrameWidth * 4);
    xcb_render_composite(s.c, XCB_RENDER_PICT_OP_SRC, s.source, 0, s.target, 0, 0, 0, 0, 0, 0,
                         WindowWidth, WindowHeight);
    s.Sync();
  }
}

constexpr int BandRows = 48;

void BM_ClientScaledInBands(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ready) return state.SkipWithError("no X server with MIT-SHM and RENDER");
  for (auto _ : state) {
    for (int top = 0; top < FrameHeight; top += BandRows) {
      const std::size_t offset = std::size_t{2} * top * WindowWidth * 4;
      ExpandFrameScaled(s.indices.data() + std::size_t{FrameWidth} * top, FrameWidth, BandRows,
                        s.colours, s.pixels + offset, WindowWidth * 4, WindowWidth, 2 * BandRows);
      xcb_shm_put_image(s.c, s.window, s.gc, WindowWidth, 2 * BandRows, 0, 0, WindowWidth,
                        2 * BandRows, 0, static_cast<std::int16_t>(2 * top), s.screen->root_depth,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, s.segment,
                        static_cast<std::uint32_t>(offset));
      xcb_flush(s.c);
    }
    s.Sync();
  }
}

void BM_ServerScaledInBands(benchmark::State& state) {
  Server& s = TheServer();
  if (!s.ready) return state.SkipWithError("no X server with MIT-SHM and RENDER");
  for (auto _ : state) {
    for (int top = 0; top < FrameHeight; top += BandRows) {
      const std::size_t offset = static_cast<std::size_t>(top) * FrameWidth * 4;
      ExpandFrameToColours(s.indices.data() + std::size_t{FrameWidth} * top, FrameWidth, BandRows,
                           s.colours, s.pixels + offset, FrameWidth * 4);
      xcb_render_composite(s.c, XCB_RENDER_PICT_OP_SRC, s.source, 0, s.target, 0,
                           static_cast<std::int16_t>(2 * top), 0, 0, 0,
                           static_cast<std::int16_t>(2 * top), WindowWidth, 2 * BandRows);
      xcb_flush(s.c);
    }
    s.Sync();
  }
}

void BM_CopyWindowBytes(benchmark::State& state) {
  std::vector<std::uint8_t> from(WindowBytes, 0x5a);
  std::vector<std::uint8_t> to(WindowBytes);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), WindowBytes);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_ClientScaled)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerScaled)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClientScaledInBands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ServerScaledInBands)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyWindowBytes)->UseRealTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  // Repeated and interleaved unless the command line says otherwise.
  std::vector<char*> arguments = {argv[0]};
  std::string repetitions = "--benchmark_repetitions=12";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  arguments.push_back(repetitions.data());
  arguments.push_back(interleaving.data());
  arguments.push_back(aggregates.data());
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
