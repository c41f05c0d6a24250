// The keyboard BIOS: a key without a character code gives 0, then its scan code.
#include <optional>
#include <utility>

#include "platform/adapter_state.h"
#include "platform/console_state.h"
#include "platform/host.h"
#include "platform/keyboard_state.h"
#include "platform/system.h"

namespace {
std::optional<std::uint8_t> pendingScan;
}

void ResetKeyboard() {
  pendingScan.reset();
}

std::uint8_t ReadKeyByte() {
  CheckBreak();
  if (pendingScan) return *std::exchange(pendingScan, std::nullopt);
  InputEvent event = CurrentHost().display->WaitInput(ViewOf(TheAdapter()));
  if (event.kind == InputEvent::Kind::Break) {
    RequestBreak();
    CheckBreak();
  }
  if (event.key.character == 0) pendingScan = event.key.scan;
  return event.key.character;
}
