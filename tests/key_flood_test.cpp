// Thousands of keys typed ahead while the pictures load: the keys are taken in order, every one
// that is not a wait key is dropped, and the run ends in the state the first deciding keys ask
// for, with the keys after the end left unread.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using Events = std::vector<ScriptedInput>;

// A press of the key at `place` that types `character`.
constexpr KeyPress Typing(KeyPlace place, char character, bool shift = false) {
  return {.place = place, .shift = shift, .character = character};
}

// Keys that end no wait, among them keys whose BIOS codes only look like a wait key's: x and d
// share their scan codes with Alt+X and D, Ctrl+Enter and Alt+Esc have the scan codes of Enter
// and Esc, but with a character code the character is what counts (a capital I has PgUp's
// scan code as its character, a capital M Right's, a capital K Left's).
const KeyPress IgnoredKeys[] = {
    keys::LetterA,
    {.place = KeyPlace::F1},
    {.place = KeyPlace::Up},
    {.place = KeyPlace::A, .ctrl = true, .letter = 'a'},
    {.place = KeyPlace::A, .alt = true, .letter = 'a', .character = 'a'},
    {.place = KeyPlace::M, .shift = true, .letter = 'm', .character = 'M'},
    {.place = KeyPlace::X, .letter = 'x', .character = 'x'},
    {.place = KeyPlace::D, .letter = 'd', .character = 'd'},
    {.place = KeyPlace::Home},
    {.place = KeyPlace::I, .shift = true, .letter = 'i', .character = 'I'},
    {.place = KeyPlace::F11},
    {.place = KeyPlace::F9},
    {.place = KeyPlace::Enter, .ctrl = true},
    {.place = KeyPlace::Escape, .alt = true},
    {.place = KeyPlace::K, .shift = true, .letter = 'k', .character = 'K'},
    {.place = KeyPlace::E, .letter = 'e', .character = 'e'},
    {.place = KeyPlace::Down},
    {.place = KeyPlace::Delete},
    {.place = KeyPlace::Tab},
    Typing(KeyPlace::Equals, '+', true)};

void Add(Events& events, const KeyPress& key, int times = 1) {
  for (int i = 0; i < times; ++i) events.push_back(ScriptedInput{ScriptedInput::Kind::Key, key});
}

void AddIgnored(Events& events, int count) {
  for (int i = 0; i < count; ++i) Add(events, IgnoredKeys[i % std::size(IgnoredKeys)]);
}

struct Flood {
  const char* name;
  int pictures;
  Events (*keys)();
  std::vector<int> shown;
  std::string console;
  std::size_t keysLeft;
};

const Flood Floods[] = {
    {"EachNextKeyThenQuit",
     5,
     [] {
       Events events;
       const KeyPress deciding[] = {keys::PgDn, keys::CapitalQ, keys::Enter, keys::F10};
       for (const KeyPress& key : deciding) {
         AddIgnored(events, 2000);
         Add(events, key);
       }
       Add(events, keys::Enter, 1000);
       return events;
     },
     {1, 2, 3, 4},
     "",
     1000},
    {"NextKeysPastTheLastPicture",
     3,
     [] {
       Events events;
       Add(events, keys::Enter, 5000);
       return events;
     },
     {1, 2, 3},
     "No more files.\n\n",
     4997},
    {"EscAfterTheFlood",
     3,
     [] {
       Events events;
       AddIgnored(events, 3000);
       Add(events, keys::Esc);
       Add(events, keys::Enter, 500);
       return events;
     },
     {1},
     "",
     500},
    {"MinusAfterTheFlood",
     3,
     [] {
       Events events;
       AddIgnored(events, 3000);
       Add(events, keys::Minus);
       Add(events, keys::Enter, 500);
       return events;
     },
     {1},
     "",
     500},
    {"AltXAfterTheFlood",
     3,
     [] {
       Events events;
       Add(events, keys::Enter);
       AddIgnored(events, 3000);
       Add(events, keys::AltX);
       Add(events, keys::Enter, 500);
       return events;
     },
     {1, 2},
     "",
     500},
    {"CapitalDAfterTheFlood",
     3,
     [] {
       Events events;
       AddIgnored(events, 3000);
       Add(events, keys::CapitalD);
       Add(events, keys::Enter, 500);
       return events;
     },
     {1},
     "",
     500},
    {"BreakInTheFlood",
     3,
     [] {
       Events events;
       AddIgnored(events, 3000);
       events.push_back(ScriptedInput{ScriptedInput::Kind::Break, {}});
       Add(events, keys::Enter, 100);
       return events;
     },
     {1},
     "",
     100},
};

void PrintTo(const Flood& flood, std::ostream* out) {
  *out << flood.name;
}

class KeyFlood : public testing::TestWithParam<Flood> {};

TEST_P(KeyFlood, EndsWhereTheKeysSay) {
  const Flood& flood = GetParam();
  ScratchDir dir;
  for (int i = 0; i < flood.pictures; ++i) {
    dir.Write(std::string(1, static_cast<char>('A' + i)) + ".IMG", MakeFilledImage(24, 8, i + 1));
  }
  // Only the top-left colour index of each picture waited on is kept instead of whole frames,
  // so that thousands of waits stay cheap.
  HeadlessDisplay display;
  display.keepFrames = false;
  std::vector<int> shown;
  display.onPresent = [&shown](const FrameView& frame) {
    const int topLeft = frame.indices.empty() ? -1 : frame.indices[0];
    if (shown.empty() || shown.back() != topLeft) shown.push_back(topLeft);
  };
  const Events events = flood.keys();
  display.script.assign(events.begin(), events.end());
  const RunResult run = RunViewer(display, {"*.IMG"});

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.console, flood.console);
  EXPECT_EQ(shown, flood.shown);
  EXPECT_EQ(display.script.size(), flood.keysLeft);
  EXPECT_FALSE(display.screenOpen);
}

INSTANTIATE_TEST_SUITE_P(Floods, KeyFlood, testing::ValuesIn(Floods),
                         [](const testing::TestParamInfo<Flood>& param) {
                           return param.param.name;
                         });

}  // namespace
