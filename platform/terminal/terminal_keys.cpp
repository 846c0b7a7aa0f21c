#include "platform/terminal/terminal_keys.h"

#include <string>

#include "platform/host/keyboard.h"
#include "text/cp437.h"

namespace {

// The keys by the terminfo names of what they send.
struct NamedKey {
  std::string_view capability;
  std::string_view name;
};

constexpr NamedKey kNamedKeys[] = {
    {"kcuu1", "Up"},
    {"kcud1", "Down"},
    {"kcub1", "Left"},
    {"kcuf1", "Right"},
    {"khome", "Home"},
    {"kend", "End"},
    {"kpp", "PgUp"},
    {"knp", "PgDn"},
    {"kich1", "Ins"},
    {"kdch1", "Del"},
    {"kbs", "Backspace"},
    {"kent", "Enter"},
    {"kcbt", "Shift+Tab"},
    // The keypad's corners and centre, as the keys of a PC keypad with NumLock on.
    {"ka1", "Num7"},
    {"ka3", "Num9"},
    {"kb2", "Num5"},
    {"kc1", "Num1"},
    {"kc3", "Num3"},
    {"kbeg", "Num5"},
    // Shift does not change the word of a grey cursor key.
    {"kri", "Up"},
    {"kind", "Down"},
    {"kLFT", "Left"},
    {"kRIT", "Right"},
    {"kHOM", "Home"},
    {"kEND", "End"},
    {"kPRV", "PgUp"},
    {"kNXT", "PgDn"},
    {"kIC", "Ins"},
    {"kDC", "Del"},
    // Keys terminfo describes only as extended capabilities: the digit is xterm's modifier
    // code, 5 for Ctrl.
    {"kLFT5", "Ctrl+Left"},
    {"kRIT5", "Ctrl+Right"},
    {"kHOM5", "Ctrl+Home"},
    {"kEND5", "Ctrl+End"},
    {"kPRV5", "Ctrl+PgUp"},
    {"kNXT5", "Ctrl+PgDn"},
    // The rest of the application keypad.
    {"ka2", "Num8"},
    {"kb1", "Num4"},
    {"kb3", "Num6"},
    {"kc2", "Num2"},
    {"kp5", "Num5"},
    {"kpZRO", "Num0"},
    {"kpDOT", "Num."},
    {"kpADD", "Num+"},
    {"kpSUB", "Num-"},
    {"kpMUL", "Num*"},
    {"kpDIV", "Num/"},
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
  int first;  // the terminfo number of this block's F1 (kf1, kf13, ...)
  std::string_view modifier;
};

constexpr FunctionKeyBlock kFunctionKeyBlocks[] = {
    {1, ""}, {13, "Shift+"}, {25, "Ctrl+"}, {49, "Alt+"}};

// The PC's name of the function key "kfN".
std::optional<std::string> functionKeyName(std::string_view capability) {
  if (capability.size() < 3 || capability.substr(0, 2) != "kf") return std::nullopt;
  int number = 0;
  for (char digit : capability.substr(2)) {
    if (digit < '0' || digit > '9') return std::nullopt;
    number = number * 10 + (digit - '0');
  }
  for (const FunctionKeyBlock& block : kFunctionKeyBlocks) {
    int n = number - block.first + 1;
    if (n >= 1 && n <= 10) return std::string(block.modifier) + "F" + std::to_string(n);
  }
  return std::nullopt;
}

std::optional<uint16_t> namedKeyWord(const TerminalKey& key) {
  for (const NamedKey& named : kNamedKeys) {
    if (named.capability == key.capability) return keyForName(named.name);
  }
  if (auto name = functionKeyName(key.capability)) return keyForName(*name);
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

std::optional<uint16_t> biosKeyFor(const TerminalKey& key) {
  if (key.kind == TerminalKey::Kind::named) return namedKeyWord(key);
  return characterWord(key.character);
}

std::optional<uint16_t> biosKeyForEscWith(const TerminalKey& next) {
  if (next.kind != TerminalKey::Kind::character) return std::nullopt;
  if (next.character == 0x1B) return keyForName("Esc");
  if (!isAsciiLetter(next.character)) return std::nullopt;
  return keyForName("Alt+" + std::string(1, static_cast<char>(next.character)));
}
