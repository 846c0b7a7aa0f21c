#include "platform/terminal/terminal_keys.h"

#include <curses.h>

#include <string>

#include "platform/host/keyboard.h"
#include "text/cp437.h"

namespace {

struct CodedKey {
  int code;
  std::string_view name;
};

constexpr CodedKey kCodedKeys[] = {
    {KEY_UP, "Up"},
    {KEY_DOWN, "Down"},
    {KEY_LEFT, "Left"},
    {KEY_RIGHT, "Right"},
    {KEY_HOME, "Home"},
    {KEY_END, "End"},
    {KEY_PPAGE, "PgUp"},
    {KEY_NPAGE, "PgDn"},
    {KEY_IC, "Ins"},
    {KEY_DC, "Del"},
    {KEY_BACKSPACE, "Backspace"},
    {KEY_ENTER, "Enter"},
    {KEY_BTAB, "Shift+Tab"},
    // The keypad's corners and centre, as the keys of a PC keypad with NumLock on.
    {KEY_A1, "Num7"},
    {KEY_A3, "Num9"},
    {KEY_B2, "Num5"},
    {KEY_C1, "Num1"},
    {KEY_C3, "Num3"},
    {KEY_BEG, "Num5"},
    // Shift does not change the word of a grey cursor key.
    {KEY_SR, "Up"},
    {KEY_SF, "Down"},
    {KEY_SLEFT, "Left"},
    {KEY_SRIGHT, "Right"},
    {KEY_SHOME, "Home"},
    {KEY_SEND, "End"},
    {KEY_SPREVIOUS, "PgUp"},
    {KEY_SNEXT, "PgDn"},
    {KEY_SIC, "Ins"},
    {KEY_SDC, "Del"},
};

// Keys terminfo describes only as extended capabilities: the digit is xterm's modifier
// code, 5 for Ctrl.
struct ExtendedKey {
  std::string_view capability;
  std::string_view name;
};

constexpr ExtendedKey kExtendedKeys[] = {
    {"kLFT5", "Ctrl+Left"},
    {"kRIT5", "Ctrl+Right"},
    {"kHOM5", "Ctrl+Home"},
    {"kEND5", "Ctrl+End"},
    {"kPRV5", "Ctrl+PgUp"},
    {"kNXT5", "Ctrl+PgDn"},
    // The application keypad (some of these are standard keys, which curses may also know
    // by their codes).
    {"ka1", "Num7"},
    {"ka2", "Num8"},
    {"ka3", "Num9"},
    {"kb1", "Num4"},
    {"kb2", "Num5"},
    {"kb3", "Num6"},
    {"kc1", "Num1"},
    {"kc2", "Num2"},
    {"kc3", "Num3"},
    {"kp5", "Num5"},
    {"kpZRO", "Num0"},
    {"kpDOT", "Num."},
    {"kpADD", "Num+"},
    {"kpSUB", "Num-"},
    {"kpMUL", "Num*"},
    {"kpDIV", "Num/"},
    {"kent", "Enter"},
    // Home and End from a sequence the terminal's entry does not list.
    {"khome", "Home"},
    {"kend", "End"},
};

// What the keypad sends in application mode (which the viewer asks for), after ESC O; the
// keypad's equals sign and comma have no key on a PC keypad and are left out. Then Home
// and End as xterm sends them in either cursor mode, and as the VT220, the Linux console,
// tmux and screen (1 and 4) and rxvt (7 and 8) do.
constexpr KeySequence kOwnKeySequences[] = {
    {"\033Oj", "kpMUL"},  {"\033Ok", "kpADD"}, {"\033Om", "kpSUB"}, {"\033On", "kpDOT"},
    {"\033Oo", "kpDIV"},  {"\033Op", "kpZRO"}, {"\033Oq", "kc1"},   {"\033Or", "kc2"},
    {"\033Os", "kc3"},    {"\033Ot", "kb1"},   {"\033Ou", "kb2"},   {"\033Ov", "kb3"},
    {"\033Ow", "ka1"},    {"\033Ox", "ka2"},   {"\033Oy", "ka3"},   {"\033OM", "kent"},
    {"\033OE", "kp5"},    {"\033OH", "khome"}, {"\033[H", "khome"}, {"\033[1~", "khome"},
    {"\033[7~", "khome"}, {"\033OF", "kend"},  {"\033[F", "kend"},  {"\033[4~", "kend"},
    {"\033[8~", "kend"},
};

// Terminals number modified function keys on from F12, as xterm does: F13-F24 are
// Shift+F1-F12, F25-F36 Ctrl+F1-F12, F49-F60 Alt+F1-F12. The PC's F11 and F12 have no
// word from the BIOS read-key service, so only the first ten of each dozen count.
struct FunctionKeyBlock {
  int first;  // the curses number of this block's F1
  std::string_view modifier;
};

constexpr FunctionKeyBlock kFunctionKeyBlocks[] = {
    {1, ""}, {13, "Shift+"}, {25, "Ctrl+"}, {49, "Alt+"}};

std::optional<std::string> functionKeyName(int code) {
  for (const FunctionKeyBlock& block : kFunctionKeyBlocks) {
    int n = code - KEY_F(block.first) + 1;
    if (n >= 1 && n <= 10) return std::string(block.modifier) + "F" + std::to_string(n);
  }
  return std::nullopt;
}

std::optional<uint16_t> keyCodeWord(const CursesKey& key) {
  int code = static_cast<int>(key.value);
  for (const CodedKey& coded : kCodedKeys) {
    if (coded.code == code) return keyForName(coded.name);
  }
  if (auto name = functionKeyName(code)) return keyForName(*name);
  for (const ExtendedKey& extended : kExtendedKeys) {
    if (extended.capability == key.capability) return keyForName(extended.name);
  }
  return std::nullopt;
}

// Control characters as the keys that type them; Enter is CR, since the terminal does not
// turn it into LF here, and Backspace is DEL or BS, whichever the terminal sends.
std::optional<uint16_t> controlCharacterWord(char32_t c) {
  switch (c) {
    case 0x08:
    case 0x7F:
      return keyForName("Backspace");
    case 0x09:
      return keyForName("Tab");
    case 0x0D:
      return keyForName("Enter");
    case 0x1B:
      return keyForName("Esc");
    case 0x1C:
      return keyForName("Ctrl+\\");
    case 0x1D:
      return keyForName("Ctrl+]");
    default:
      break;
  }
  if (c >= 0x01 && c <= 0x1A) return keyForName("Ctrl+" + std::string(1, 'A' + (c - 1)));
  return std::nullopt;  // Ctrl+@, Ctrl+^ and Ctrl+_ have no word in the table
}

// A character beyond ASCII comes as a PC gives a character typed with Alt and the keypad
// digits: scan code 0 and its code page 437 byte.
std::optional<uint16_t> characterWord(char32_t c) {
  if (c < 0x20 || c == 0x7F) return controlCharacterWord(c);
  if (c < 0x7F) return keyForCharacter(static_cast<char>(c));
  if (auto byte = cp437FromUnicode(c)) return *byte;
  return std::nullopt;
}

bool isAsciiLetter(uint32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

std::span<const KeySequence> ownKeySequences() {
  return kOwnKeySequences;
}

std::optional<uint16_t> biosKeyFor(const CursesKey& key) {
  if (key.kind == CursesKey::Kind::keyCode) return keyCodeWord(key);
  return characterWord(static_cast<char32_t>(key.value));
}

std::optional<uint16_t> biosKeyForEscWith(const CursesKey& next) {
  if (next.kind != CursesKey::Kind::character) return std::nullopt;
  if (next.value == 0x1B) return keyForName("Esc");
  if (!isAsciiLetter(next.value)) return std::nullopt;
  return keyForName("Alt+" + std::string(1, static_cast<char>(next.value)));
}
