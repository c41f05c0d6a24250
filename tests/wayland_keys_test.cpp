// The compositor's keyboard as a Wayland client reads it, to physical key presses: the keymap
// as the compositor hands it over (a descriptor and a size, either of which may lie), the
// modifiers it reports, keys held at the focus, and the repeat made from its rate and delay.
// The keymaps are compiled here by libxkbcommon from the system's XKB data; no compositor is
// needed.
#include <fcntl.h>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/host/wayland/wayland_keyboard.h"
#include "tests/support/key_recorder.h"

namespace {

constexpr std::uint32_t XkbFormat = 1;

// A text's length with its ending zero byte, as wl_keyboard.keymap gives it.
std::uint32_t SizeOf(const std::string& text) {
  return static_cast<std::uint32_t>(text.size() + 1);
}

// A keymap's text as a compositor sends it: in a memfd, with its ending zero byte.
int KeymapFile(const std::string& text) {
  const int fd = memfd_create("keymap", MFD_CLOEXEC);
  EXPECT_EQ(write(fd, text.c_str(), text.size() + 1), static_cast<ssize_t>(text.size() + 1));
  return fd;
}

std::string LayoutKeymap(const char* layout) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string copy = text ? text : "";
  std::free(text);
  if (keymap) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return copy;
}

// A typing tool's keymap: key codes of its own, one symbol each.
const char* const VirtualKeymap = R"keymap(xkb_keymap {
xkb_keycodes "tool" { minimum = 8; maximum = 12; <K1> = 9; <K2> = 10; <K3> = 11; };
xkb_types "tool" { include "complete" };
xkb_compatibility "tool" { include "complete" };
xkb_symbols "tool" { key <K1> {[ Return ]}; key <K2> {[ q ]}; key <K3> {[ Next ]}; };
};)keymap";

// Modifier bits of the keymap in force, by name.
std::uint32_t Mask(const std::string& keymapText, std::initializer_list<const char*> names) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_keymap* keymap = xkb_keymap_new_from_string(
      context, keymapText.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  std::uint32_t mask = 0;
  for (const char* name : names) mask |= 1u << xkb_keymap_mod_get_index(keymap, name);
  xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return mask;
}

class WaylandKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    us = LayoutKeymap("us");
    ASSERT_FALSE(us.empty()) << "no XKB data (xkb-data)";
    ASSERT_TRUE(keyboard.TakeKeymap(XkbFormat, KeymapFile(us), SizeOf(us)));
  }
  std::vector<std::string> Type(std::uint32_t key, std::uint32_t depressed = 0,
                                std::uint32_t locked = 0) {
    keyboard.Modifiers(depressed, 0, locked, 0);
    recorder.lines.clear();
    keyboard.Key(key, true, recorder);
    keyboard.Key(key, false, recorder);
    return recorder.lines;
  }
  std::string us;
  WaylandKeyboard keyboard;
  KeyRecorder recorder;
};

TEST_F(WaylandKeys, KeymapsThatLieAboutTheirSizeAreRefused) {
  const auto whole = static_cast<std::uint32_t>(SizeOf(us));
  struct Case {
    const char* name;
    std::uint32_t format;
    std::uint32_t size;
  };
  const Case cases[] = {
      {"not XKB text", 0, whole},
      {"no bytes", XkbFormat, 0},
      {"past the file's end", XkbFormat, whole + 4096},
      {"past the largest keymap", XkbFormat, MaxKeymapBytes + 1},
      {"the largest size there is", XkbFormat, UINT32_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(keyboard.TakeKeymap(c.format, KeymapFile(us), c.size));
    // The keymap before still serves.
    EXPECT_EQ(Type(KEY_Q, Mask(us, {XKB_MOD_NAME_SHIFT})).front(),
              "press place 20 shift letter q types Q");
  }
  SCOPED_TRACE("a pipe, not a file");
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_FALSE(keyboard.TakeKeymap(XkbFormat, ends[0], 4096));
  close(ends[1]);
  SCOPED_TRACE("not a keymap");
  const std::string junk = "xkb_keymap { this is no keymap";
  EXPECT_FALSE(keyboard.TakeKeymap(XkbFormat, KeymapFile(junk), SizeOf(junk)));
  // A size short of the text: the text read as far as the size goes, no further.
  EXPECT_FALSE(keyboard.TakeKeymap(XkbFormat, KeymapFile(us), 64));
  // The descriptor is closed in every case.
  const int probe = memfd_create("probe", MFD_CLOEXEC);
  close(probe);
  keyboard.TakeKeymap(XkbFormat, KeymapFile(us), 0);
  EXPECT_EQ(fcntl(probe, F_GETFD), -1);
}

TEST(WaylandKeysWithoutKeymap, KeysSayNothing) {
  WaylandKeyboard keyboard;
  KeyRecorder recorder;
  keyboard.Key(KEY_ESC, true, recorder);
  keyboard.Key(KEY_ESC, false, recorder);
  EXPECT_TRUE(recorder.lines.empty());
}

TEST_F(WaylandKeys, PressesCarryPlaceModifiersLetterAndCharacter) {
  const std::uint32_t shift = Mask(us, {XKB_MOD_NAME_SHIFT});
  const std::uint32_t ctrl = Mask(us, {XKB_MOD_NAME_CTRL});
  const std::uint32_t alt = Mask(us, {XKB_MOD_NAME_ALT});
  const std::uint32_t caps = Mask(us, {XKB_MOD_NAME_CAPS});
  const std::uint32_t num = Mask(us, {XKB_MOD_NAME_NUM});
  struct Case {
    const char* name;
    std::uint32_t key, depressed, locked;
    const char* press;
  };
  const Case cases[] = {
      {"Enter", KEY_ENTER, 0, 0, "press place 40"},
      {"minus", KEY_MINUS, 0, 0, "press place 45 types -"},
      {"Shift+D", KEY_D, shift, 0, "press place 7 shift letter d types D"},
      {"Caps Lock A", KEY_A, 0, caps, "press place 4 letter a types A"},
      {"Shift and Caps Lock A", KEY_A, shift, caps, "press place 4 shift letter a types a"},
      {"Ctrl+C", KEY_C, ctrl, 0, "press place 6 ctrl letter c types c"},
      {"Alt+X", KEY_X, alt, 0, "press place 27 alt letter x types x"},
      {"F10", KEY_F10, 0, 0, "press place 67"},
      {"keypad 7 with Num Lock", KEY_KP7, 0, num, "press place 95 numlock types 7"},
      {"keypad 7 without", KEY_KP7, 0, 0, "press place 95"},
      {"a key past the table", 300, 0, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> lines = Type(c.key, c.depressed, c.locked);
    if (*c.press == 0) {
      EXPECT_TRUE(lines.empty());
    } else {
      ASSERT_EQ(lines.size(), 2u);
      EXPECT_EQ(lines[0], c.press);
    }
  }
}

TEST_F(WaylandKeys, KeysHeldAtTheFocusCountOnlyOnceLetGo) {
  // wl_keyboard.enter's list: Enter, and a key code no keyboard has, read within the list's
  // bytes (the last, half a value, is none).
  const std::uint32_t held[] = {KEY_ENTER, 100000};
  std::vector<std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(held),
                                  reinterpret_cast<const std::uint8_t*>(held) + sizeof held);
  bytes.push_back(KEY_ESC);
  keyboard.Entered(bytes);
  keyboard.Key(KEY_ENTER, true, recorder);
  keyboard.Key(KEY_ENTER, false, recorder);
  keyboard.Key(KEY_ENTER, true, recorder);
  keyboard.Key(KEY_ESC, false, recorder);  // never pressed here: nothing
  keyboard.Left(recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{
                                "press place 40 repeat held-at-focus",
                                "release place 40 held-at-focus",
                                "press place 40",
                                "focus lost",
                            }));
}

TEST_F(WaylandKeys, AltEnterTogglesFullScreenOnceAndIsNoKey) {
  keyboard.Modifiers(Mask(us, {XKB_MOD_NAME_ALT}), 0, 0, 0);
  EXPECT_EQ(keyboard.Key(KEY_ENTER, true, recorder), WaylandKeyboard::Action::ToggleFullScreen);
  EXPECT_EQ(keyboard.Key(KEY_ENTER, true, recorder), WaylandKeyboard::Action::None);
  keyboard.Key(KEY_ENTER, false, recorder);
  EXPECT_EQ(recorder.lines, (std::vector<std::string>{"release place 40"}));
}

TEST_F(WaylandKeys, ATypingToolsKeymapPlacesKeysByTheirSymbols) {
  const std::string tool = VirtualKeymap;
  ASSERT_TRUE(keyboard.TakeKeymap(XkbFormat, KeymapFile(tool), SizeOf(tool)));
  // Its key code 9 is Escape's on a keyboard; here it types Return.
  EXPECT_EQ(Type(1).front(), "press place 40");
  EXPECT_EQ(Type(3).front(), "press place 78");
  // One symbol listed: Shift gives the capital, as X's rule for such a list has it.
  EXPECT_EQ(Type(2, Mask(tool, {XKB_MOD_NAME_SHIFT})).front(),
            "press place 20 shift letter q types Q");
}

TEST_F(WaylandKeys, RepeatFollowsTheCompositorsRateWithinBounds) {
  struct Case {
    const char* name;
    std::int32_t rate, delay;
    bool repeats;
    std::uint32_t delayMs, intervalMs;
  };
  const Case cases[] = {
      {"25 a second after 600 ms", 25, 600, true, 600, 40},
      {"no repeat", 0, 600, false, 0, 0},
      {"a negative rate", -3, 600, false, 0, 0},
      {"a hostile rate and delay", INT_MAX, INT_MAX, true, 10000, 10},
      {"a negative delay", 33, -1, true, 1, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    keyboard.RepeatInfo(c.rate, c.delay);
    keyboard.Key(KEY_PAGEDOWN, true, recorder);
    const std::optional<KeyRepeat> repeat = keyboard.Repeating();
    ASSERT_EQ(repeat.has_value(), c.repeats);
    if (repeat) {
      EXPECT_EQ(repeat->delayMs, c.delayMs);
      EXPECT_EQ(repeat->intervalMs, c.intervalMs);
      recorder.lines.clear();
      keyboard.Repeat(recorder);
      EXPECT_EQ(recorder.lines, (std::vector<std::string>{"press place 78 repeat"}));
    }
    keyboard.Key(KEY_PAGEDOWN, false, recorder);
    EXPECT_FALSE(keyboard.Repeating());
  }
}

}  // namespace
