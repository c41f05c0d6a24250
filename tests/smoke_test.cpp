/*
 * Runs the viewer on a headless display without arguments and expects status 0 and exactly the
 * usage text.
 */
#include <gtest/gtest.h>

#include "tests/support/test_support.h"

TEST(Smoke, UsageWithoutArguments) {
  HeadlessDisplay display;
  RunResult run = RunViewer(display, {});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console,
            "\nUsage:\n\nTARVENOX [path]imfile[.ext] [palfile[.ext]] [/e]\n\n"
            "Wildcards are allowed. [/e] forces EGA 640x350 resolution.\n");
}
