// Running one small entry function as the whole program, so that a test of the platform
// services has the console, the exit routine and the program end of a real run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/adapter_state.h"
#include "platform/graphics.h"
#include "platform/host.h"
#include "platform/system.h"
#include "tests/test_support.h"

inline RunResult RunEntry(HeadlessDisplay& display, void (*entry)()) {
  return RunCapturingConsole(display, {}, entry);
}

namespace run_entry_detail {
// Entries cannot capture, so the case travels in these.
inline std::int16_t graphicsMode = ModeVgaHigh;
inline void (*graphicsBody)() = nullptr;

inline void StartGraphicsThenRunBody() {
  SetDirectScreenWriting(false);  // text goes through the video BIOS, as the viewer has it
  std::int16_t driver = DriverVga;
  std::int16_t mode = graphicsMode;
  InitGraph(driver, mode, "");
  ASSERT_TRUE(TheAdapter().active);
  graphicsBody();
}
}  // namespace run_entry_detail

// Runs `body` inside the program once graphics has started in `mode`, expecting a silent end
// with status 0, and returns the adapter as the run left it.
inline const Adapter& RunWithGraphics(void (*body)(), std::int16_t mode = ModeVgaHigh) {
  run_entry_detail::graphicsMode = mode;
  run_entry_detail::graphicsBody = body;
  HeadlessDisplay display;
  RunResult result = RunEntry(display, run_entry_detail::StartGraphicsThenRunBody);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  return TheAdapter();
}
