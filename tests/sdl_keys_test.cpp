// SDL key events, as the window system sends them, to physical key presses. The events are
// built here; no window is opened.
#include "platform/host/sdl/sdl_keys.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/key_recorder.h"

namespace {

SDL_Event Press(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.scancode = code;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event Release(SDL_Scancode code, SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event = Press(code, sym, mod);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

SDL_Event Text(const char* text) {
  SDL_Event event;
  std::memset(&event, 0, sizeof event);
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof event.text.text - 1);
  return event;
}

struct Fed {
  std::vector<std::string> lines;
  int fullScreen = 0;
};

// Feeds the events one by one, as the display does, and then ends the batch.
Fed FeedAll(SdlKeyTranslator& translator, const std::vector<SDL_Event>& events) {
  KeyRecorder recorder;
  Fed fed;
  for (const SDL_Event& event : events) {
    if (translator.Feed(event, recorder) == SdlKeyTranslator::Action::ToggleFullScreen) {
      ++fed.fullScreen;
    }
  }
  translator.Flush(recorder);
  fed.lines = recorder.lines;
  return fed;
}

struct KeyCase {
  const char* name;
  std::vector<SDL_Event> events;
  std::vector<std::string> lines;
  int fullScreen = 0;
};

constexpr Uint16 Shift = KMOD_LSHIFT;
constexpr Uint16 Ctrl = KMOD_LCTRL;
constexpr Uint16 Alt = KMOD_LALT;
constexpr Uint16 NumLockOn = KMOD_NUM;

// Each case as X11 delivers it: a printable key's press is followed by its text; control
// characters bring no text.
TEST(SdlKeys, EventsGiveTheKeysPlaceModifiersAndCharacter) {
  using enum KeyPlace;
  const std::vector<KeyCase> cases = {
      {"Enter", {Press(SDL_SCANCODE_RETURN, SDLK_RETURN)}, {Pressed({.place = Enter})}},
      {"ShiftQ",
       {Press(SDL_SCANCODE_Q, SDLK_q, Shift), Text("Q")},
       {Pressed({.place = Q, .shift = true, .letter = 'q', .character = 'Q'})}},
      {"CapsLockD",
       {Press(SDL_SCANCODE_D, SDLK_d, KMOD_CAPS), Text("D")},
       {Pressed({.place = D, .letter = 'd', .character = 'D'})}},
      {"NumLockKeypad",
       {Press(SDL_SCANCODE_KP_3, SDLK_KP_3, NumLockOn), Text("3")},
       {Pressed({.place = Keypad3, .numLock = true, .character = '3'})}},
      {"RightAltX",
       {Press(SDL_SCANCODE_X, SDLK_x, KMOD_RALT), Text("x")},
       {Pressed({.place = X, .alt = true, .letter = 'x', .character = 'x'})}},
      {"CtrlZ",
       {Press(SDL_SCANCODE_Z, SDLK_z, KMOD_RCTRL)},
       {Pressed({.place = Z, .ctrl = true, .letter = 'z'})}},
      // An AZERTY keyboard has its A where a PC keyboard has its Q.
      {"CtrlLetterOfTheLayout",
       {Press(SDL_SCANCODE_Q, SDLK_a, Ctrl)},
       {Pressed({.place = Q, .ctrl = true, .letter = 'a'})}},
      {"Repeat",
       {Press(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, 0, true)},
       {Pressed({.place = PageDown, .repeat = true})}},
      {"NonAsciiText",
       {Press(SDL_SCANCODE_E, SDLK_e), Text("\xc3\xa9")},
       {Pressed({.place = E, .letter = 'e'})}},
      {"TextWithoutAPress", {Text("x")}, {}},
      // The next key event hands over a press whose text did not come.
      {"PressesInTurn",
       {Press(SDL_SCANCODE_A, SDLK_a, Ctrl), Press(SDL_SCANCODE_F1, SDLK_F1), Text("x")},
       {Pressed({.place = A, .ctrl = true, .letter = 'a'}),
        Pressed({.place = F1, .character = 'x'})}},
      // SDL's modifiers with a release are those still held after it.
      {"ReleaseOfOneAltOfTwo",
       {Release(SDL_SCANCODE_RALT, SDLK_RALT, KMOD_LALT), Release(SDL_SCANCODE_LALT, SDLK_LALT)},
       {Released({.place = RightAlt, .alt = true}), Released({.place = LeftAlt})}},
      {"AltEnterIsTheWindows",
       {Press(SDL_SCANCODE_RETURN, SDLK_RETURN, Alt),
        Press(SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, Alt, true)},
       {},
       1},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    SdlKeyTranslator translator;
    const Fed fed = FeedAll(translator, c.events);
    EXPECT_EQ(fed.lines, c.lines);
    EXPECT_EQ(fed.fullScreen, c.fullScreen);
  }
}

TEST(SdlKeys, LosingTheFocusIsHandedOver) {
  SdlKeyTranslator translator;
  SDL_Event lost;
  std::memset(&lost, 0, sizeof lost);
  lost.type = SDL_WINDOWEVENT;
  lost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  EXPECT_EQ(
      FeedAll(translator, {Press(SDL_SCANCODE_KP_1, SDLK_KP_1, Alt), lost}).lines,
      (std::vector<std::string>{Pressed({.place = KeyPlace::Keypad1, .alt = true}), "focus lost"}));
}

// A key that the window system reports held as the window gains the focus was pressed for
// another window (the Enter that started the program from a terminal): its presses, the
// window system's repeats among them, are held at the focus until it is released. Every other
// key counts, however late the program takes it: a press that arrives together with the focus
// is kept.
TEST(SdlKeys, KeysHeldAtTheFocusAreSaidToBe) {
  constexpr std::uint8_t ReturnKey = 36;
  constexpr std::uint8_t QKey = 24;
  const auto host = [](HostKeyEvent::Kind kind, std::uint8_t code) {
    HostKeyEvent event;
    event.kind = kind;
    event.code = code;
    return event;
  };
  HostKeyEvent focus;
  focus.kind = HostKeyEvent::Kind::HeldAtFocus;
  focus.held.set(ReturnKey);
  SdlKeyTranslator translator;
  KeyRecorder recorder;
  translator.Host(focus);
  translator.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  translator.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN), recorder);
  translator.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  translator.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN, 0, true), recorder);
  translator.Host(host(HostKeyEvent::Kind::Pressed, QKey));
  translator.Feed(Press(SDL_SCANCODE_Q, SDLK_q, Shift), recorder);
  translator.Feed(Text("Q"), recorder);
  translator.Host(host(HostKeyEvent::Kind::Released, ReturnKey));
  translator.Feed(Release(SDL_SCANCODE_RETURN, SDLK_RETURN), recorder);
  translator.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  translator.Feed(Press(SDL_SCANCODE_RETURN, SDLK_RETURN), recorder);
  translator.Flush(recorder);
  EXPECT_EQ(recorder.lines,
            (std::vector<std::string>{
                Pressed({.place = KeyPlace::Enter, .heldAtFocus = true}),
                Pressed({.place = KeyPlace::Enter, .repeat = true, .heldAtFocus = true}),
                Pressed({.place = KeyPlace::Q, .shift = true, .letter = 'q', .character = 'Q'}),
                Released({.place = KeyPlace::Enter}),
                Pressed({.place = KeyPlace::Enter}),
            }));

  // Nothing held: the press that comes in the same instant as the focus counts.
  SdlKeyTranslator busy;
  SDL_Event gained;
  std::memset(&gained, 0, sizeof gained);
  gained.type = SDL_WINDOWEVENT;
  gained.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  gained.window.timestamp = 1000;
  busy.Host(HostKeyEvent{HostKeyEvent::Kind::HeldAtFocus, 0, {}});
  busy.Host(host(HostKeyEvent::Kind::Pressed, ReturnKey));
  SDL_Event enter = Press(SDL_SCANCODE_RETURN, SDLK_RETURN);
  enter.key.timestamp = 1000;
  EXPECT_EQ(FeedAll(busy, {gained, enter}).lines,
            std::vector<std::string>{Pressed({.place = KeyPlace::Enter})});
}

}  // namespace
