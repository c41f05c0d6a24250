// The process the program runs in on Linux, made safe for it before the run starts: what DOS
// never had to face (closed standard descriptors, signals, a window system that goes away).
// Backend-neutral: every display backend gets the same behaviour from it.
#pragma once

// Called once by the program's entry, before anything opens a file or a window:
// - puts /dev/null on any of descriptors 0-2 that is closed, so that no file or window-system
//   connection opened later takes its place and receives the console text;
// - ignores SIGPIPE: writing to a closed pipe or a dead window-system connection fails instead
//   of ending the process;
// - makes SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1 and SIGUSR2 a break; a second one, or the
//   process still running BreakGraceMs after the first (stuck where it cannot look, as in
//   connecting to a display that never answers, or on its way out, in a display that no longer
//   answers), ends the process at once with ForcedEndStatus();
// - makes a lost display (display_loss.h) end the run in place, through the exit routine.
// TARVENOX_BREAK_GRACE_MS, for the tests only, replaces the grace (in milliseconds, 1 to
// 86,400,000): made an hour long, a process that ends after a second signal shows that the
// signal ended it, not the grace.
void GuardHostProcess();
// The break signals' part of it alone, for the program to take them before anything else runs
// (before the libraries' initialisers): a signal then already ends the run as a break.
void TakeBreakSignals();

constexpr int BreakGraceMs = 1000;
