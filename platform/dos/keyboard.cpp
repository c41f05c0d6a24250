// The keyboard BIOS: keys typed ahead wait in its buffer; a key without a character code gives
// 0, then its scan code.
#include <optional>
#include <string>
#include <utility>

#include "platform/dos/bios_key_table.h"
#include "platform/dos/bios_keyboard.h"
#include "platform/dos/break_check.h"
#include "platform/machine/machine.h"
#include "platform/system.h"

void BiosKeyboard::KeyPressed(const KeyPress& press) {
  if (press.heldAtFocus) return;
  std::optional<unsigned>& code = machine_.keyboard.altKeypadCode;
  if (press.alt && TakeAltKeypadPress(code, press.place, press.repeat)) return;
  const KeyMeaning meaning = TranslateKeyPress(press);
  switch (meaning.kind) {
    case KeyMeaning::Kind::Ignored:
      return;
    case KeyMeaning::Kind::Key:
      Type(meaning.key, press.repeat);
      return;
    case KeyMeaning::Kind::Break:
      BreakTyped();
      return;
  }
}

void BiosKeyboard::KeyReleased(const KeyPress& release) {
  // The last Alt let go gives the code composed on the keypad, if a digit was typed.
  if (release.heldAtFocus || !IsAltKey(release.place) || release.alt) return;
  if (const std::optional<std::uint8_t> code = TakeAltRelease(machine_.keyboard.altKeypadCode)) {
    Type({*code, 0}, false);
  }
}

void BiosKeyboard::FocusLost() {
  machine_.keyboard.altKeypadCode.reset();
}

void BiosKeyboard::Type(BiosKey key, bool repeat) {
  std::deque<BiosKey>& buffer = machine_.keyboard.buffer;
  // A held key repeats only into an empty buffer, so that it never runs ahead of the program.
  if (repeat && !buffer.empty()) return;
  if (buffer.size() < KeyBufferCapacity) buffer.push_back(key);
}

void BiosKeyboard::BreakTyped() {
  machine_.breakRequested.store(true, std::memory_order_relaxed);
}

namespace {

// The window names what the program shows while it waits: the file it opened last of those it
// still holds open, in the form DOS lists it, which is the name the program itself writes about
// it (a picture stays open through its key wait, its palette file does not). With no file
// open the title stays as it was.
void TitleTheScreen(Machine& machine) {
  if (machine.openFileNames.empty()) return;
  std::string title(ProgramTitle);
  title += " - ";
  title += machine.openFileNames.back().name;
  machine.display().SetTitle(title);
}

}  // namespace

std::uint8_t ReadKeyByte() {
  CheckBreak();
  Machine& machine = TheMachine();
  KeyboardState& keyboard = machine.keyboard;
  if (keyboard.pendingScan) return *std::exchange(keyboard.pendingScan, std::nullopt);
  const FrameView frame = ShownFrameOf(machine.adapter);
  TitleTheScreen(machine);
  machine.display().Present(frame);
  BiosKeyboard input(machine);
  while (keyboard.buffer.empty()) {
    machine.display().WaitInput(frame, input);
    CheckBreak();
  }
  const BiosKey key = keyboard.buffer.front();
  keyboard.buffer.pop_front();
  if (key.character == 0) keyboard.pendingScan = key.scan;
  return key.character;
}
