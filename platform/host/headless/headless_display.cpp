/*
 * Plays back queued input and records presented frames: each wait takes one script entry and
 * passes it to the sink, while the open and close counters move only when the screen's state
 * really changes.
 */
#include "platform/host/headless/headless_display.h"

void HeadlessDisplay::Keys(std::initializer_list<KeyPress> keys) {
  for (const KeyPress& key : keys) script.push_back(ScriptedInput{ScriptedInput::Kind::Key, key});
}

bool HeadlessDisplay::OpenScreen(int /*width*/, int /*height*/) {
  if (!canShow || !screenCanOpen) return false;
  // Opening a screen that is already open still succeeds, but keeps the title last set.
  if (!screenOpen) {
    ++screensOpened;
    title = ProgramTitle;
  }
  screenOpen = true;
  return true;
}

void HeadlessDisplay::CloseScreen() {
  if (screenOpen) ++screensClosed;
  screenOpen = false;
}

void HeadlessDisplay::Present(const FrameView& frame) {
  if (keepFrames) {
    waits.push_back(ShownFrame{{frame.indices.begin(), frame.indices.end()},
                               frame.width,
                               frame.height,
                               frame.colours,
                               title});
  }
  if (onPresent) onPresent(frame);
}

void HeadlessDisplay::WaitInput(const FrameView& /*frame*/, InputSink& input) {
  if (script.empty()) {
    input.BreakTyped();
    return;
  }
  // Copied before the pop, which destroys the front element.
  const ScriptedInput next = script.front();
  script.pop_front();
  if (next.kind == ScriptedInput::Kind::Break) {
    input.BreakTyped();
  } else {
    input.KeyPressed(next.press);
  }
}
