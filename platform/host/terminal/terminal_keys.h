// What a terminal sends for the keys typed at it, turned back into the physical presses the
// other displays report: plain bytes, the control codes, and the escape sequences of xterm and
// its followers (CSI and SS3 forms, with their modifier parameter) and of the Linux console.
// An ESC that starts nothing known is Alt on the key after it. A terminal reports no releases.
#pragma once

#include <string>
#include <vector>

#include "platform/host/display.h"

// What a terminal answers to the questions put to it, read among the keys: the text area or
// the font cell in pixels (to CSI 14 t and CSI 16 t), its graphics attributes (to CSI ? 1 ; 1
// ; 0 S and the like: the colour registers, the largest image), and its device attributes (to
// CSI c, which every terminal answers, last; 4 among them is sixel graphics). Numbers are as
// sent, capped at 999999; they are bounded where they are taken.
struct TerminalReply {
  enum class Kind { TextAreaPixels, CellPixels, DeviceAttributes, ColourRegisters, LargestImage };
  Kind kind = Kind::DeviceAttributes;
  int height = 0;
  int width = 0;
  int count = 0;
  bool sixel = false;
};

class TerminalKeyParser {
 public:
  // Takes bytes as they were read; the presses they complete are appended to `presses`.
  void Feed(std::string_view bytes, std::vector<KeyPress>& presses);
  // Whether bytes are held that may yet begin a sequence (an ESC, or a sequence cut short).
  bool Pending() const { return !held_.empty(); }
  // No more bytes came within the wait: what is held is what it is on its own (a lone ESC is
  // the Esc key; a sequence cut short is dropped).
  void Flush(std::vector<KeyPress>& presses);
  // The answers found in the bytes since the last call (they type no key).
  std::vector<TerminalReply> TakeReplies();

 private:
  // Parses `held_` from its start: the number of bytes used, 0 when more are needed.
  std::size_t TakeOne(std::vector<KeyPress>& presses);

  std::string held_;
  std::vector<TerminalReply> replies_;
};

// The press of a US keyboard that types this ASCII byte (printable or control); place None for
// a byte that no key types.
KeyPress PressForByte(unsigned char byte);
