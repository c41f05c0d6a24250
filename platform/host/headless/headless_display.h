// A display without a window, for tests and tools: keys come from a script, and every frame
// the program waits on is kept for inspection.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/host/display.h"

// A frame as it was on screen at one key wait.
struct ShownFrame {
  std::vector<std::uint8_t> indices;
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 16> colours{};
  std::string title;  // the screen's title meanwhile
};

// One scripted input: a key press (perhaps an auto-repeat) or a break.
struct ScriptedInput {
  enum class Kind { Key, Break };
  Kind kind = Kind::Key;
  KeyPress press;
};

class HeadlessDisplay : public Display {
 public:
  // Whether a screen can be shown and made.
  bool canShow = true;
  bool screenCanOpen = true;
  // Handed to the waits one at a time; a wait after the last one gets a break, so no run hangs.
  std::deque<ScriptedInput> script;
  // Every frame presented at a key wait, unless `keepFrames` is off (for runs of thousands of
  // waits); `onPresent` sees each one as it is presented.
  bool keepFrames = true;
  std::vector<ShownFrame> waits;
  std::function<void(const FrameView&)> onPresent;
  int screensOpened = 0;
  int screensClosed = 0;
  bool screenOpen = false;
  std::string title{ProgramTitle};

  void Keys(std::initializer_list<KeyPress> keys);

  bool CanShowScreen() override { return canShow; }
  bool OpenScreen(int width, int height) override;
  void CloseScreen() override;
  void SetTitle(std::string_view newTitle) override { title = newTitle; }
  void Present(const FrameView& frame) override;
  void WaitInput(const FrameView& frame, InputSink& input) override;
  void PollInput(InputSink&) override {}
};

// Presses of a US keyboard's keys.
namespace keys {
constexpr KeyPress Enter{.place = KeyPlace::Enter};
constexpr KeyPress Esc{.place = KeyPlace::Escape};
constexpr KeyPress PgDn{.place = KeyPlace::PageDown};
constexpr KeyPress F10{.place = KeyPlace::F10};
constexpr KeyPress AltX{.place = KeyPlace::X, .alt = true, .letter = 'x', .character = 'x'};
constexpr KeyPress Minus{.place = KeyPlace::Minus, .character = '-'};
constexpr KeyPress CapitalD{.place = KeyPlace::D, .shift = true, .letter = 'd', .character = 'D'};
constexpr KeyPress CapitalQ{.place = KeyPlace::Q, .shift = true, .letter = 'q', .character = 'Q'};
constexpr KeyPress LetterA{.place = KeyPlace::A, .letter = 'a', .character = 'a'};
constexpr KeyPress PgUp{.place = KeyPlace::PageUp};
constexpr KeyPress BackSpace{.place = KeyPlace::Backspace};
constexpr KeyPress LetterQ{.place = KeyPlace::Q, .letter = 'q', .character = 'q'};
constexpr KeyPress Space{.place = KeyPlace::Space, .character = ' '};
constexpr KeyPress Right{.place = KeyPlace::Right};
constexpr KeyPress Left{.place = KeyPlace::Left};
}  // namespace keys
