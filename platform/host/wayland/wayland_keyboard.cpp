#include "platform/host/wayland/wayland_keyboard.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstring>

#include "platform/host/evdev_key_places.h"

namespace {

// wl_keyboard's keymap format for XKB text.
constexpr std::uint32_t XkbKeymapFormat = 1;
// A rate above this is taken as this many keys a second; a delay is at most this long.
constexpr std::int32_t FastestRepeatRate = 100;
constexpr std::int32_t LongestRepeatDelayMs = 10000;

// The keys a keymap of its own may type, by the symbol on them: what a typing tool's virtual
// keyboard sends.
struct SymbolPlace {
  xkb_keysym_t symbol;
  KeyPlace place;
};
constexpr SymbolPlace SymbolPlaces[] = {
    // clang-format off
    {XKB_KEY_Return, KeyPlace::Enter}, {XKB_KEY_Escape, KeyPlace::Escape},
    {XKB_KEY_BackSpace, KeyPlace::Backspace}, {XKB_KEY_Tab, KeyPlace::Tab},
    {XKB_KEY_space, KeyPlace::Space}, {XKB_KEY_minus, KeyPlace::Minus},
    {XKB_KEY_equal, KeyPlace::Equals}, {XKB_KEY_bracketleft, KeyPlace::LeftBracket},
    {XKB_KEY_bracketright, KeyPlace::RightBracket}, {XKB_KEY_backslash, KeyPlace::Backslash},
    {XKB_KEY_semicolon, KeyPlace::Semicolon}, {XKB_KEY_apostrophe, KeyPlace::Apostrophe},
    {XKB_KEY_grave, KeyPlace::Grave}, {XKB_KEY_comma, KeyPlace::Comma},
    {XKB_KEY_period, KeyPlace::Period}, {XKB_KEY_slash, KeyPlace::Slash},
    {XKB_KEY_Caps_Lock, KeyPlace::CapsLock}, {XKB_KEY_Print, KeyPlace::PrintScreen},
    {XKB_KEY_Scroll_Lock, KeyPlace::ScrollLock}, {XKB_KEY_Pause, KeyPlace::Pause},
    {XKB_KEY_Insert, KeyPlace::Insert}, {XKB_KEY_Home, KeyPlace::Home},
    {XKB_KEY_Prior, KeyPlace::PageUp}, {XKB_KEY_Delete, KeyPlace::Delete},
    {XKB_KEY_End, KeyPlace::End}, {XKB_KEY_Next, KeyPlace::PageDown},
    {XKB_KEY_Right, KeyPlace::Right}, {XKB_KEY_Left, KeyPlace::Left},
    {XKB_KEY_Down, KeyPlace::Down}, {XKB_KEY_Up, KeyPlace::Up},
    {XKB_KEY_Num_Lock, KeyPlace::NumLock}, {XKB_KEY_KP_Divide, KeyPlace::KeypadDivide},
    {XKB_KEY_KP_Multiply, KeyPlace::KeypadMultiply}, {XKB_KEY_KP_Subtract, KeyPlace::KeypadMinus},
    {XKB_KEY_KP_Add, KeyPlace::KeypadPlus}, {XKB_KEY_KP_Enter, KeyPlace::KeypadEnter},
    {XKB_KEY_KP_End, KeyPlace::Keypad1}, {XKB_KEY_KP_Down, KeyPlace::Keypad2},
    {XKB_KEY_KP_Next, KeyPlace::Keypad3}, {XKB_KEY_KP_Left, KeyPlace::Keypad4},
    {XKB_KEY_KP_Begin, KeyPlace::Keypad5}, {XKB_KEY_KP_Right, KeyPlace::Keypad6},
    {XKB_KEY_KP_Home, KeyPlace::Keypad7}, {XKB_KEY_KP_Up, KeyPlace::Keypad8},
    {XKB_KEY_KP_Prior, KeyPlace::Keypad9}, {XKB_KEY_KP_Insert, KeyPlace::Keypad0},
    {XKB_KEY_KP_Delete, KeyPlace::KeypadPeriod}, {XKB_KEY_Alt_L, KeyPlace::LeftAlt},
    {XKB_KEY_Alt_R, KeyPlace::RightAlt},
    // clang-format on
};

KeyPlace PlaceOfSymbol(xkb_keysym_t symbol) {
  symbol = xkb_keysym_to_lower(symbol);
  if (symbol >= XKB_KEY_a && symbol <= XKB_KEY_z) {
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::A) + (symbol - XKB_KEY_a));
  }
  if (symbol >= XKB_KEY_1 && symbol <= XKB_KEY_9) {
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::Digit1) + (symbol - XKB_KEY_1));
  }
  if (symbol == XKB_KEY_0) return KeyPlace::Digit0;
  if (symbol >= XKB_KEY_F1 && symbol <= XKB_KEY_F12) {
    return static_cast<KeyPlace>(static_cast<int>(KeyPlace::F1) + (symbol - XKB_KEY_F1));
  }
  for (const SymbolPlace& row : SymbolPlaces) {
    if (row.symbol == symbol) return row.place;
  }
  return KeyPlace::None;
}

// Whether the keymap puts the keys where a real keyboard's keymap does (evdev's key codes).
bool CodesArePlaces(xkb_keymap* keymap) {
  return xkb_keymap_key_by_name(keymap, "ESC") == 9 &&
         xkb_keymap_key_by_name(keymap, "RTRN") == 36 &&
         xkb_keymap_key_by_name(keymap, "AC01") == 38;
}

// The first symbol of the key in the first layout, at its first level.
xkb_keysym_t PlainSymbol(xkb_keymap* keymap, xkb_keycode_t code) {
  const xkb_keysym_t* symbols = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(keymap, code, 0, 0, &symbols);
  return count > 0 ? symbols[0] : XKB_KEY_NoSymbol;
}

}  // namespace

WaylandKeyboard::WaylandKeyboard() : context_(xkb_context_new(XKB_CONTEXT_NO_ENVIRONMENT_NAMES)) {
  if (context_) xkb_context_set_log_verbosity(context_, 0);
}

WaylandKeyboard::~WaylandKeyboard() {
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  if (context_) xkb_context_unref(context_);
}

bool WaylandKeyboard::TakeKeymap(std::uint32_t format, int fd, std::uint32_t size) {
  struct stat file {};
  const bool acceptable = format == XkbKeymapFormat && size > 0 && size <= MaxKeymapBytes &&
                          context_ && fstat(fd, &file) == 0 && S_ISREG(file.st_mode) &&
                          static_cast<std::uint64_t>(file.st_size) >= size;
  void* mapped = acceptable ? mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0) : MAP_FAILED;
  close(fd);
  if (mapped == MAP_FAILED) return false;
  // The text ends at its first zero byte, or at the size sent.
  const char* text = static_cast<const char*>(mapped);
  const std::size_t length = strnlen(text, size);
  xkb_keymap* keymap = xkb_keymap_new_from_buffer(context_, text, length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                                  XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(mapped, size);
  xkb_state* state = keymap ? xkb_state_new(keymap) : nullptr;
  if (!state) {
    if (keymap) xkb_keymap_unref(keymap);
    return false;
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = keymap;
  state_ = state;
  codesArePlaces_ = CodesArePlaces(keymap);
  return true;
}

void WaylandKeyboard::Modifiers(std::uint32_t depressed, std::uint32_t latched,
                                std::uint32_t locked, std::uint32_t group) {
  if (state_) xkb_state_update_mask(state_, depressed, latched, locked, 0, 0, group);
}

void WaylandKeyboard::RepeatInfo(std::int32_t rate, std::int32_t delayMs) {
  rate_ = std::clamp(rate, 0, FastestRepeatRate);
  delayMs_ = std::clamp(delayMs, 0, LongestRepeatDelayMs);
  if (rate_ == 0) repeating_.reset();
}

void WaylandKeyboard::Entered(std::span<const std::uint8_t> keyBytes) {
  Reset();
  for (std::size_t at = 0; at + sizeof(std::uint32_t) <= keyBytes.size();
       at += sizeof(std::uint32_t)) {
    std::uint32_t key = 0;
    std::memcpy(&key, keyBytes.data() + at, sizeof key);
    if (key >= KeyCount) continue;
    held_.set(key);
    heldFromBefore_.set(key);
  }
}

void WaylandKeyboard::Left(InputSink& input) {
  Reset();
  input.FocusLost();
}

void WaylandKeyboard::Reset() {
  held_.reset();
  heldFromBefore_.reset();
  repeating_.reset();
}

KeyPlace WaylandKeyboard::PlaceOf(std::uint32_t key) const {
  if (key >= KeyCount || !keymap_) return KeyPlace::None;
  if (codesArePlaces_) return KeyPlaceOfKeycode(static_cast<std::uint8_t>(key + 8));
  return PlaceOfSymbol(PlainSymbol(keymap_, key + 8));
}

KeyPress WaylandKeyboard::PressOf(std::uint32_t key) const {
  KeyPress press;
  press.place = PlaceOf(key);
  if (!state_ || key >= KeyCount) return press;
  const xkb_keycode_t code = key + 8;
  auto active = [&](const char* name) {
    return xkb_state_mod_name_is_active(state_, name, XKB_STATE_MODS_EFFECTIVE) > 0;
  };
  press.shift = active(XKB_MOD_NAME_SHIFT);
  press.ctrl = active(XKB_MOD_NAME_CTRL);
  press.alt = active(XKB_MOD_NAME_ALT);
  press.numLock = active(XKB_MOD_NAME_NUM);
  const xkb_keysym_t plain = xkb_keysym_to_lower(PlainSymbol(keymap_, code));
  if (plain >= XKB_KEY_a && plain <= XKB_KEY_z) press.letter = static_cast<char>(plain);
  // The symbol the key types, without the control codes that Ctrl would make of it.
  xkb_keysym_t symbol = xkb_state_key_get_one_sym(state_, code);
  // A key that lists one letter alone (as a typing tool's keymap has them) types its capital
  // with Shift or Caps Lock, by the rule X has for such a list; with both, the small letter.
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, code);
  if (xkb_keymap_num_levels_for_key(keymap_, code, layout) == 1 &&
      xkb_keysym_to_upper(symbol) != xkb_keysym_to_lower(symbol)) {
    const bool capital = press.shift != active(XKB_MOD_NAME_CAPS);
    symbol = capital ? xkb_keysym_to_upper(symbol) : xkb_keysym_to_lower(symbol);
  }
  const std::uint32_t typed = xkb_keysym_to_utf32(symbol);
  if (typed >= 32 && typed < 127) press.character = static_cast<char>(typed);
  return press;
}

bool WaylandKeyboard::AltHeld() const {
  for (std::uint32_t key = 0; key < KeyCount; ++key) {
    if (held_.test(key) && IsAltKey(PlaceOf(key))) return true;
  }
  return false;
}

WaylandKeyboard::Action WaylandKeyboard::Key(std::uint32_t key, bool pressed, InputSink& input) {
  // Without a keymap (none sent yet, or every one refused) a key code says nothing: a virtual
  // keyboard's codes are its own.
  if (key >= KeyCount || !keymap_) return Action::None;
  if (!pressed) {
    if (!held_.test(key)) return Action::None;
    KeyPress release;
    release.place = PlaceOf(key);
    release.heldAtFocus = heldFromBefore_.test(key);
    held_.reset(key);
    heldFromBefore_.reset(key);
    if (repeating_ == key) repeating_.reset();
    release.alt = AltHeld();
    input.KeyReleased(release);
    return Action::None;
  }
  KeyPress press = PressOf(key);
  // A press of a key held already is the compositor's own repeat, which it need not send.
  press.repeat = held_.test(key);
  press.heldAtFocus = heldFromBefore_.test(key);
  held_.set(key);
  const bool repeats = keymap_ && xkb_keymap_key_repeats(keymap_, key + 8);
  if (!press.repeat) repeating_ = repeats && rate_ > 0 ? std::optional(key) : std::nullopt;
  if (TogglesFullScreen(press)) {
    repeating_.reset();
    return press.repeat || press.heldAtFocus ? Action::None : Action::ToggleFullScreen;
  }
  input.KeyPressed(press);
  return Action::None;
}

std::optional<KeyRepeat> WaylandKeyboard::Repeating() const {
  if (!repeating_ || rate_ <= 0) return std::nullopt;
  return KeyRepeat{static_cast<std::uint32_t>(std::max(delayMs_, 1)),
                   static_cast<std::uint32_t>(std::max(1000 / rate_, 1))};
}

void WaylandKeyboard::Repeat(InputSink& input) {
  if (!repeating_ || !held_.test(*repeating_)) return;
  KeyPress press = PressOf(*repeating_);
  press.repeat = true;
  press.heldAtFocus = heldFromBefore_.test(*repeating_);
  input.KeyPressed(press);
}
