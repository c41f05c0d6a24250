/*
 * Keeps one undo for the end at once, or passes it to another copy's setter.
 */
#include "platform/host/forced_end.h"

#include <atomic>

namespace {

std::atomic<ForcedEndUndo> forcedEndUndo{nullptr};
// A lock could deadlock inside a signal handler.
static_assert(std::atomic<ForcedEndUndo>::is_always_lock_free);
void (*handTo)(ForcedEndUndo) = nullptr;

}  // namespace

void SetForcedEndUndo(ForcedEndUndo undo) {
  if (handTo) {
    handTo(undo);
    return;
  }
  forcedEndUndo.store(undo);
}

void HandForcedEndUndoTo(void (*programsSet)(ForcedEndUndo undo)) {
  handTo = programsSet;
}

void RunForcedEndUndo() {
  // Emptying the slot first keeps a second call from repeating the undo.
  if (const ForcedEndUndo undo = forcedEndUndo.exchange(nullptr)) undo();
}
