// What a display hands the keyboard, recorded as lines of text so that a test compares them
// with what it expects and a failure shows both.
#pragma once

#include <string>
#include <vector>

#include "platform/host/display.h"

inline std::string Describe(const KeyPress& key) {
  std::string text = "place " + std::to_string(static_cast<int>(key.place));
  if (key.shift) text += " shift";
  if (key.ctrl) text += " ctrl";
  if (key.alt) text += " alt";
  if (key.numLock) text += " numlock";
  if (key.letter) text += std::string(" letter ") + key.letter;
  if (key.character) text += std::string(" types ") + key.character;
  if (key.repeat) text += " repeat";
  if (key.heldAtFocus) text += " held-at-focus";
  return text;
}

inline std::string Pressed(const KeyPress& key) {
  return "press " + Describe(key);
}
inline std::string Released(const KeyPress& key) {
  return "release " + Describe(key);
}

class KeyRecorder : public InputSink {
 public:
  std::vector<std::string> lines;
  void KeyPressed(const KeyPress& press) override { lines.push_back(Pressed(press)); }
  void KeyReleased(const KeyPress& release) override { lines.push_back(Released(release)); }
  void FocusLost() override { lines.push_back("focus lost"); }
  void BreakTyped() override { lines.push_back("break"); }
};
