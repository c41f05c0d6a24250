/*
 * One atomic slot holds the ending that a lost window system triggers.
 */
#include "platform/host/display_loss.h"

#include <unistd.h>

#include <atomic>

namespace {
std::atomic<DisplayLostAction> lostAction{nullptr};
}  // namespace

void SetDisplayLostAction(DisplayLostAction action) {
  lostAction.store(action);
}

DisplayLostAction CurrentDisplayLostAction() {
  return lostAction.load();
}

void EndForLostDisplay() {
  if (DisplayLostAction action = lostAction.load()) action();
  // _exit runs no atexit handlers or static destructors.
  _exit(1);
}
