// The keyboard BIOS's side of a key press: the type-ahead buffer that the display's keys go
// into, whichever display it is.
#pragma once

#include <cstddef>

#include "platform/host/display.h"
#include "platform/machine/machine.h"

// As many keys as the BIOS buffer holds; keys typed beyond it are dropped, as there.
constexpr std::size_t KeyBufferCapacity = 15;

// Feeds the machine's key buffer and break flag from a display.
class BiosKeyboard final : public InputSink {
 public:
  explicit BiosKeyboard(Machine& machine) : machine_(machine) {}
  void KeyTyped(BiosKey key, bool repeat) override;
  void BreakTyped() override;

 private:
  Machine& machine_;
};
