// The terminal's bytes turned into the physical presses the other displays report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/headless/headless_display.h"
#include "platform/host/terminal/terminal_keys.h"

namespace {

// A press matches only when these seven fields agree, so the right key with a wrong character
// still fails.
bool Same(const KeyPress& a, const KeyPress& b) {
  return a.place == b.place && a.shift == b.shift && a.ctrl == b.ctrl && a.alt == b.alt &&
         a.numLock == b.numLock && a.letter == b.letter && a.character == b.character;
}

// Places, letters and characters print as numbers: the letter 'c' shows as 99.
std::string Describe(const std::vector<KeyPress>& presses) {
  std::string text;
  for (const KeyPress& p : presses) {
    text += "{place " + std::to_string(static_cast<int>(p.place)) + (p.shift ? " shift" : "") +
            (p.ctrl ? " ctrl" : "") + (p.alt ? " alt" : "") + " letter " +
            std::to_string(p.letter) + " char " + std::to_string(p.character) + "} ";
  }
  return text;
}

void ExpectPresses(const std::vector<KeyPress>& got, const std::vector<KeyPress>& expected,
                   const std::string& name) {
  // The sizes are compared first, so the loop cannot index past the end of `expected`. One check
  // covers the whole list, and a failure prints both lists in full.
  bool same = got.size() == expected.size();
  for (std::size_t i = 0; same && i < got.size(); ++i) same = Same(got[i], expected[i]);
  EXPECT_TRUE(same) << name << ": got " << Describe(got) << " expected " << Describe(expected);
}

// Works on its own copy, so the shared key constants stay as they are. All three modifiers are
// overwritten, not added to those already set.
KeyPress With(KeyPress press, bool shift, bool ctrl, bool alt) {
  press.shift = shift;
  press.ctrl = ctrl;
  press.alt = alt;
  return press;
}

}  // namespace

TEST(TerminalKeys, SequencesGiveThePresses) {
  const KeyPress f1{.place = KeyPlace::F1};
  const KeyPress up{.place = KeyPlace::Up};
  const KeyPress home{.place = KeyPlace::Home};
  const KeyPress end{.place = KeyPlace::End};
  struct Case {
    std::string name;
    std::string bytes;
    std::vector<KeyPress> presses;
  };
  const std::vector<Case> cases = {
      {"Enter is CR", "\r", {keys::Enter}},
      {"Enter as LF", "\n", {keys::Enter}},
      {"BackSpace as DEL", "\x7f", {keys::BackSpace}},
      {"BackSpace as BS", "\b", {keys::BackSpace}},
      {"PgDn", "\x1b[6~", {keys::PgDn}},
      {"PgUp", "\x1b[5~", {keys::PgUp}},
      {"F10", "\x1b[21~", {keys::F10}},
      {"F1 SS3", "\x1bOP", {f1}},
      {"F1 Linux console", "\x1b[[A", {f1}},
      {"Up", "\x1b[A", {up}},
      {"Right and Left, CSI and SS3",
       "\x1b[C\x1bOC\x1b[D\x1bOD",
       {keys::Right, keys::Right, keys::Left, keys::Left}},
      {"Space and q", " q", {keys::Space, keys::LetterQ}},
      {"Home both forms", "\x1b[H\x1b[1~\x1bOH", {home, home, home}},
      {"End", "\x1b[F", {end}},
      {"Ctrl+Up", "\x1b[1;5A", {With(up, false, true, false)}},
      {"Shift+Alt+PgDn", "\x1b[6;4~", {With(keys::PgDn, true, false, true)}},
      {"Alt+X as ESC prefix", "\x1bx", {keys::AltX}},
      {"Alt+Enter", "\x1b\r", {With(keys::Enter, false, false, true)}},
      {"printable", "-DQa", {keys::Minus, keys::CapitalD, keys::CapitalQ, keys::LetterA}},
      {"shifted digit", "!", {{.place = KeyPlace::Digit1, .shift = true, .character = '!'}}},
      {"Ctrl+C", "\x03", {{.place = KeyPlace::C, .ctrl = true, .letter = 'c'}}},
      {"keypad application mode",
       "\x1bOM\x1bOq",
       {{.place = KeyPlace::KeypadEnter},
        {.place = KeyPlace::Keypad1, .numLock = true, .character = '1'}}},
      {"ESC ESC then a sequence", "\x1b\x1b[6~", {keys::Esc, keys::PgDn}},
      {"unknown sequence dropped, the next key kept", "\x1b[99~a", {keys::LetterA}},
      {"UTF-8 typed by no key",
       "\xc3\xa9"
       "a",
       {keys::LetterA}},
  };
  for (const Case& c : cases) {
    TerminalKeyParser parser;
    std::vector<KeyPress> presses;
    parser.Feed(c.bytes, presses);
    EXPECT_FALSE(parser.Pending()) << c.name;
    ExpectPresses(presses, c.presses, c.name);
  }
}

// A sequence split between two reads is one key; a lone ESC is Esc only once the wait is over.
TEST(TerminalKeys, EscapeWaitsForTheRest) {
  // One parser serves the whole test, so each part also relies on the part before having left
  // nothing behind.
  TerminalKeyParser parser;
  std::vector<KeyPress> presses;
  parser.Feed("\x1b", presses);
  EXPECT_TRUE(presses.empty());
  EXPECT_TRUE(parser.Pending());
  // The parameter alone does not end the sequence; the press appears only with the final `~`.
  parser.Feed("[6", presses);
  EXPECT_TRUE(presses.empty());
  parser.Feed("~", presses);
  ExpectPresses(presses, {keys::PgDn}, "split PgDn");

  presses.clear();
  // Flush stands for the wait running out: until then this byte could still begin a sequence.
  parser.Feed("\x1b", presses);
  parser.Flush(presses);
  EXPECT_FALSE(parser.Pending());
  ExpectPresses(presses, {keys::Esc}, "lone Esc");

  // Alt+[ : the sequence's start with nothing after it.
  presses.clear();
  // Flushed here, the two bytes are a key typed with Alt, since no parameter has followed the
  // bracket.
  parser.Feed("\x1b[", presses);
  parser.Flush(presses);
  ExpectPresses(presses, {{.place = KeyPlace::LeftBracket, .alt = true, .character = '['}},
                "Alt+[");

  // A sequence cut short is dropped, and what follows is read afresh.
  presses.clear();
  // With a digit after the bracket it can no longer be Alt+[, so Flush gives no press. The
  // carriage return must then come out as Enter rather than be swallowed as the sequence's next
  // byte.
  parser.Feed("\x1b[2", presses);
  parser.Flush(presses);
  parser.Feed("\r", presses);
  ExpectPresses(presses, {keys::Enter}, "cut short");
}

// The terminal's answers about its size arrive among the keys: taken out whole, whatever their
// length, and no key typed by them; the keys around them kept.
TEST(TerminalKeys, AnswersAmongTheKeys) {
  using Kind = TerminalReply::Kind;
  struct Case {
    const char* name;
    std::vector<std::string> feeds;
    std::vector<KeyPress> presses;
    std::vector<TerminalReply> replies;
  };
  const Case cases[] = {
      {"text area", {"\x1b[4;960;1280t"}, {}, {{Kind::TextAreaPixels, 960, 1280}}},
      {"cell", {"\x1b[6;20;10t"}, {}, {{Kind::CellPixels, 20, 10}}},
      // xterm's attributes are longer than any key's sequence.
      {"attributes", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {}, {{Kind::DeviceAttributes}}},
      {"keys around, split",
       {"\r\x1b[4;9", "60;1280t\x1b[?62", ";4cz"},
       {keys::Enter, PressForByte('z')},
       {{Kind::TextAreaPixels, 960, 1280}, {.sixel = true}}},
      // xterm -ti vt340 lists 4, sixel graphics; 44 and a class of 4 are not it.
      {"sixel listed", {"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, {}, {{.sixel = true}}},
      {"sixel not listed", {"\x1b[?62;44c\x1b[?4c"}, {}, {{}, {}}},
      {"colour registers",
       {"\x1b[?1;0;1024S"},
       {},
       {{.kind = Kind::ColourRegisters, .count = 1024}}},
      {"largest image", {"\x1b[?2;0;1000;800S"}, {}, {{Kind::LargestImage, 800, 1000}}},
      // A refusal (status 3) says nothing; digits past any size are capped, not overflowed.
      {"graphics refused", {"\x1b[?1;3;0S\x1b[?2;1;0;0S"}, {}, {}},
      {"huge numbers",
       {"\x1b[4;99999999;99999999t\x1b[?2;0;4294967297;99999999999S"},
       {},
       {{Kind::TextAreaPixels, 999999, 999999}, {Kind::LargestImage, 999999, 999999}}},
      // Numbers missing: an answer of nothing, which the display passes over.
      {"garbled", {"\x1b[4;;t\r"}, {keys::Enter}, {{Kind::TextAreaPixels, 0, 0}}},
      // Another private answer, or a window report not asked for: passed over, no keys.
      {"not asked", {"\x1b[?1;2$y\x1b[8;24;80t\r"}, {keys::Enter}, {}},
  };
  for (const Case& c : cases) {
    TerminalKeyParser parser;
    std::vector<KeyPress> presses;
    for (const std::string& feed : c.feeds) parser.Feed(feed, presses);
    ExpectPresses(presses, c.presses, c.name);
    const std::vector<TerminalReply> replies = parser.TakeReplies();
    ASSERT_EQ(replies.size(), c.replies.size()) << c.name;
    for (std::size_t i = 0; i < replies.size(); ++i) {
      EXPECT_EQ(replies[i].kind, c.replies[i].kind) << c.name;
      EXPECT_EQ(replies[i].height, c.replies[i].height) << c.name;
      EXPECT_EQ(replies[i].width, c.replies[i].width) << c.name;
      EXPECT_EQ(replies[i].count, c.replies[i].count) << c.name;
      EXPECT_EQ(replies[i].sixel, c.replies[i].sixel) << c.name;
    }
    EXPECT_TRUE(parser.TakeReplies().empty()) << c.name;
    EXPECT_FALSE(parser.Pending()) << c.name;
  }
}
