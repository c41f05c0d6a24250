/*
 * Stands in for a window by playing scripted input and counting screens only when the open state
 * changes, so opening an open screen again adds nothing.
 */
#include "platform/headless_display.h"

void HeadlessDisplay::Keys(std::initializer_list<BiosKey> keys) {
  for (const BiosKey& key : keys) script.push_back(InputEvent{InputEvent::Kind::Key, key});
}

bool HeadlessDisplay::OpenScreen(int /*width*/, int /*height*/) {
  if (!screenCanOpen) return false;
  if (!screenOpen) ++screensOpened;
  screenOpen = true;
  return true;
}

void HeadlessDisplay::CloseScreen() {
  if (screenOpen) ++screensClosed;
  screenOpen = false;
}

InputEvent HeadlessDisplay::WaitInput(const FrameView& frame) {
  // The pixels are copied before the script is consulted, so the wait answered with a break is
  // recorded too.
  waits.push_back(ShownFrame{
      {frame.indices.begin(), frame.indices.end()}, frame.width, frame.height, frame.colours});
  if (script.empty()) return InputEvent{InputEvent::Kind::Break, {}};
  InputEvent event = script.front();
  script.pop_front();
  return event;
}
