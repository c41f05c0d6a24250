// What a host display offers the emulated machine: a screen to present finished frames on and
// the keys pressed at it. A display knows nothing of the emulation: it is handed a frame of
// colour indices with the 16 colours they show, and it hands over the physical key presses,
// which the keyboard BIOS gives their meaning.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

// A screen's title until a picture is shown; then "TARVENOX - NAME.EXT".
constexpr std::string_view ProgramTitle = "TARVENOX";

// A key by its place on the keyboard. The values are the USB HID usage codes of the keys (what
// SDL's scancodes are too); only the keys that the keyboard BIOS gives something for are named.
enum class KeyPlace : std::uint16_t {
  None = 0,
  // clang-format off
  A = 4, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Digit1 = 30, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9, Digit0,
  Enter = 40, Escape, Backspace, Tab, Space, Minus, Equals, LeftBracket, RightBracket,
  Backslash, NonUsHash, Semicolon, Apostrophe, Grave, Comma, Period, Slash, CapsLock,
  F1 = 58, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
  PrintScreen = 70, ScrollLock, Pause, Insert, Home, PageUp, Delete, End, PageDown,
  Right = 79, Left, Down, Up, NumLock,
  KeypadDivide = 84, KeypadMultiply, KeypadMinus, KeypadPlus, KeypadEnter,
  Keypad1 = 89, Keypad2, Keypad3, Keypad4, Keypad5, Keypad6, Keypad7, Keypad8, Keypad9, Keypad0,
  KeypadPeriod = 99, NonUsBackslash,
  LeftAlt = 226, RightAlt = 230,
  // clang-format on
};

// One key going down or up, as the window system reports it.
struct KeyPress {
  KeyPlace place = KeyPlace::None;
  // The modifiers with the press; with a release, those still held after it.
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool numLock = false;
  // The letter 'a'-'z' that the layout puts on the key, if any: Ctrl gives the control code of
  // the letter the user sees, while the scan code stays the key's place.
  char letter = 0;
  // The printable ASCII character the key types, as the window system types it (the layout,
  // Shift and Caps Lock applied); 0 for none.
  char character = 0;
  // The key's own auto-repeat.
  bool repeat = false;
  // The key was already down when the window gained the focus: pressed for another window
  // (the Enter that started the program from a terminal), so none of its presses counts here.
  bool heldAtFocus = false;
};

constexpr bool IsAltKey(KeyPlace place) {
  return place == KeyPlace::LeftAlt || place == KeyPlace::RightAlt;
}

// Alt+Enter is the window's own: it toggles full screen and is no key for the program.
constexpr bool TogglesFullScreen(const KeyPress& press) {
  return press.alt && (press.place == KeyPlace::Enter || press.place == KeyPlace::KeypadEnter);
}

// Where a display delivers what was typed: the emulated keyboard.
class InputSink {
 public:
  virtual ~InputSink() = default;
  virtual void KeyPressed(const KeyPress& press) = 0;
  virtual void KeyReleased(const KeyPress& release) = 0;
  // The window lost the keyboard focus: what is held now is let go elsewhere.
  virtual void FocusLost() = 0;
  // Ctrl-Break from the window itself: its close button, or the window system gone.
  virtual void BreakTyped() = 0;
};

// One finished frame: a colour index per pixel, and the 32-bit 0x00RRGGBB colour that each
// index shows through the palette and colour registers.
struct FrameView {
  std::span<const std::uint8_t> indices;
  int width = 0;
  int height = 0;
  std::array<std::uint32_t, 16> colours{};
};

class Display {
 public:
  virtual ~Display() = default;
  // Whether a screen can be shown at all (a window system can be reached).
  virtual bool CanShowScreen() = 0;
  // Makes a screen for frames of this size; false when none can be made.
  virtual bool OpenScreen(int width, int height) = 0;
  virtual void CloseScreen() = 0;
  // Titles the screen (its window) from now on; a screen opened later starts as ProgramTitle.
  virtual void SetTitle(std::string_view title) = 0;
  // Shows `frame` now: the program waits for a key with it on screen.
  virtual void Present(const FrameView& frame) = 0;
  // Blocks until something was typed and hands it to `input`. `frame` is what the screen
  // shows meanwhile, presented again whenever the window needs it.
  virtual void WaitInput(const FrameView& frame, InputSink& input) = 0;
  // Hands what was typed since the last look to `input`; never blocks.
  virtual void PollInput(InputSink& input) = 0;
  // Makes a WaitInput that sleeps return, or the next one return at once: a break came from
  // outside (SIGINT, SIGTERM). Called from a signal handler, so it may do only what is
  // async-signal-safe, such as writing to a pipe.
  virtual void WakeFromSignal() {}
};
