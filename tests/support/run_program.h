// Running one small entry function as the whole program, so that a test of the platform
// services has the console, the exit routine and the program end of a real run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "platform/graphics.h"
#include "platform/system.h"
#include "tests/support/test_support.h"

// Runs `body` inside the program once graphics has started in `mode`, expecting a silent end
// with status 0, and returns the adapter as the run left it.
inline Adapter RunWithGraphics(const std::function<void()>& body, std::int16_t mode = ModeVgaHigh) {
  HeadlessDisplay display;
  RunResult result = RunEntry(display, [&] {
    SetDirectScreenWriting(false);  // text goes through the video BIOS, as the viewer has it
    std::int16_t driver = DriverVga;
    std::int16_t graphicsMode = mode;
    InitGraph(driver, graphicsMode, "");
    ASSERT_TRUE(TheAdapter().active);
    body();
  });
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.console, "");
  return result.adapter;
}
