// Console text: through the video BIOS onto the graphics screen while graphics is active, to
// the host's console stream otherwise.
#include <string>

#include "platform/adapter/text_cells.h"
#include "platform/dos/bios_keyboard.h"
#include "platform/dos/break_check.h"
#include "platform/machine/machine.h"
#include "platform/machine/run.h"
#include "platform/system.h"

namespace {

constexpr int TextColumns = 80;
constexpr int TextRows = 25;

// The BIOS teletype: a character cell at the cursor, then the cursor moves on.
void PutOnScreen(Machine& machine, char c) {
  ConsoleState& console = machine.console;
  switch (c) {
    case '\r':
      console.column = 1;
      return;
    case '\n':
      ++console.row;
      return;
    default:
      DrawTextCell(machine.adapter, console.column, console.row, static_cast<std::uint8_t>(c),
                   console.colour);
      if (++console.column > TextColumns) {
        console.column = 1;
        ++console.row;
      }
  }
}

void PutOnConsole(Machine& machine, std::string_view text) {
  if (machine.adapter.active) {
    // Written straight into text-mode memory, characters do not show on a graphics screen;
    // only the video BIOS draws them there.
    if (!machine.console.directWriting) {
      for (char c : text) PutOnScreen(machine, c);
    }
  } else if (std::ostream* out = machine.setup.console) {
    for (char c : text) {
      if (c != '\r') out->put(c);  // a host line end is a bare line feed
    }
  }
}

void Put(std::string_view text) {
  PutOnConsole(TheMachine(), text);
  CheckBreak();
}

}  // namespace

void CheckBreak() {
  Machine& machine = TheMachine();
  BiosKeyboard input(machine);
  machine.display().PollInput(input);
  if (!machine.breakRequested.exchange(false, std::memory_order_relaxed)) return;
  StartEndGrace();
  // Written through the BIOS like any console text, but without looking for a break again.
  if (machine.adapter.active) {
    for (char c : std::string_view("^C\r\n")) PutOnScreen(machine, c);
  } else {
    PutOnConsole(machine, "^C\r\n");
  }
  EndProgram(255);
}

void SetDirectScreenWriting(bool on) {
  TheMachine().console.directWriting = on;
}

void WriteText(std::string_view text) {
  Put(text);
}

void WriteText(long number, int width) {
  std::string digits = std::to_string(number);
  if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), ' ');
  Put(digits);
}

void WriteLine(std::string_view text) {
  std::string line(text);
  line += "\r\n";
  Put(line);
}

void SetTextColour(int colour) {
  TheMachine().console.colour = static_cast<std::uint8_t>(colour & 0x0F);
}

void PlaceCursor(int column, int row) {
  if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
  ConsoleState& console = TheMachine().console;
  console.column = column;
  console.row = row;
}
