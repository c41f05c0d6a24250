// The keyboard BIOS's side of a key press: the meaning of the display's physical presses, the
// Alt+keypad composition and the type-ahead buffer the keys go into, whichever display it is.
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
  void KeyPressed(const KeyPress& press) override;
  void KeyReleased(const KeyPress& release) override;
  void FocusLost() override;
  void BreakTyped() override;

 private:
  // A key into the buffer; `repeat` when it is the key's own auto-repeat.
  void Type(BiosKey key, bool repeat);

  Machine& machine_;
};
