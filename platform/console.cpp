// Console text: through the video BIOS onto the graphics screen while graphics is active, to
// the host's console stream otherwise.
#include <string>

#include "platform/adapter_state.h"
#include "platform/console_state.h"
#include "platform/host.h"
#include "platform/system.h"

namespace {

constexpr int TextColumns = 80;
constexpr int TextRows = 25;

struct Console {
  bool directWriting = true;
  int column = 1;  // 1-based cursor
  int row = 1;
  std::uint8_t colour = 7;
};
Console console;

// The BIOS teletype: a character cell at the cursor, then the cursor moves on.
void PutOnScreen(char c) {
  Adapter& adapter = TheAdapter();
  switch (c) {
    case '\r':
      console.column = 1;
      return;
    case '\n':
      ++console.row;
      return;
    default:
      DrawTextCell(adapter, console.column, console.row, static_cast<std::uint8_t>(c),
                   console.colour);
      if (++console.column > TextColumns) {
        console.column = 1;
        ++console.row;
      }
  }
}

void Put(std::string_view text) {
  if (TheAdapter().active) {
    // Written straight into text-mode memory, characters do not show on a graphics screen;
    // only the video BIOS draws them there.
    if (!console.directWriting) {
      for (char c : text) PutOnScreen(c);
    }
  } else if (std::ostream* out = CurrentHost().console) {
    for (char c : text) {
      if (c != '\r') out->put(c);  // a host line end is a bare line feed
    }
  }
  CheckBreak();
}

}  // namespace

void ResetConsole() {
  console = Console{};
}

void CheckBreak() {
  Display* display = CurrentHost().display;
  bool fromDisplay = display && display->TakeBreak();
  if (!TakeRequestedBreak() && !fromDisplay) return;
  // Written like any console text, but without looking for a break again.
  if (TheAdapter().active) {
    for (char c : std::string_view("^C\r\n")) PutOnScreen(c);
  } else if (std::ostream* out = CurrentHost().console) {
    *out << "^C\n";
  }
  EndProgram(255);
}

void SetDirectScreenWriting(bool on) {
  console.directWriting = on;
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
  console.colour = static_cast<std::uint8_t>(colour & 0x0F);
}

void PlaceCursor(int column, int row) {
  if (column < 1 || column > TextColumns || row < 1 || row > TextRows) return;
  console.column = column;
  console.row = row;
}
