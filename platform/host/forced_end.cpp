#include "platform/host/forced_end.h"

#include <atomic>

namespace {

std::atomic<ForcedEndUndo> forcedEndUndo{nullptr};
static_assert(std::atomic<ForcedEndUndo>::is_always_lock_free);

}  // namespace

void SetForcedEndUndo(ForcedEndUndo undo) {
  forcedEndUndo.store(undo);
}

void RunForcedEndUndo() {
  if (const ForcedEndUndo undo = forcedEndUndo.exchange(nullptr)) undo();
}
