#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <optional>
#include <string_view>

namespace {

const char* stringCapability(const char* name) {
  const char* value = tigetstr(name);
  if (value == reinterpret_cast<const char*>(-1)) return nullptr;  // not a string capability
  return value;
}

bool flag(const char* name) {
  return tigetflag(name) > 0;
}

std::string* appendingTo = nullptr;

int appendCharacter(int character) {
  appendingTo->push_back(static_cast<char>(character));
  return character;
}

// The expansion of `capability` where it uses only the plainest of terminfo's language:
// characters as they stand, %% for a percent sign, %i to count the first two parameters
// from one, and %p1%d or %p2%d for a parameter in decimal, with no padding ($<...>) to
// send. Most motions are written so, and are expanded here many times an update, much
// quicker than by tiparm and tputs; anything else is left to them (nothing is returned).
std::optional<std::string> plainExpansion(const char* capability, int p1, int p2) {
  std::string out;
  int parameters[2] = {p1, p2};
  for (const char* at = capability; *at != '\0'; ++at) {
    if (*at == '$' && at[1] == '<') return std::nullopt;
    if (*at != '%') {
      out += *at;
      continue;
    }
    ++at;
    if (*at == '%') {
      out += '%';
    } else if (*at == 'i') {
      ++parameters[0];
      ++parameters[1];
    } else if (*at == 'p' && (at[1] == '1' || at[1] == '2') && at[2] == '%' && at[3] == 'd') {
      out += std::to_string(parameters[at[1] - '1']);
      at += 3;
    } else {
      return std::nullopt;
    }
  }
  return out;
}

void emit(std::string& out, const char* text) {
  if (text == nullptr) return;
  appendingTo = &out;
  tputs(text, 1, appendCharacter);
  appendingTo = nullptr;
}

// The xterm title sequence, for terminals whose entry says they understand it (the XT flag)
// without describing a status line.
constexpr const char* kXtermTitleStart = "\033]0;";
constexpr const char* kXtermTitleEnd = "\007";
constexpr const char* kXtermTitlePush = "\033[22;0t";
constexpr const char* kXtermTitlePop = "\033[23;0t";

}  // namespace

TerminalEntry setUpTerminalEntry(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return TerminalEntry::unknown;
  return stringCapability("cup") != nullptr ? TerminalEntry::usable : TerminalEntry::cannotAddress;
}

void releaseTerminalEntry() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

// Keys terminfo names only as extended capabilities: xterm's modified cursor and editing
// keys (the digit is the modifier: 3 Alt, 5 Ctrl and so on), and the rest of the keypad.
std::vector<std::string> extendedKeyNames() {
  std::vector<std::string> names;
  for (const char* key :
       {"kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC"}) {
    names.emplace_back(key);
    for (char modifier = '2'; modifier <= '8'; ++modifier)
      names.push_back(key + std::string(1, modifier));
  }
  for (const char* key : {"ka2", "kb1", "kb3", "kc2", "kp5", "kpZRO", "kpDOT", "kpADD", "kpSUB",
                          "kpMUL", "kpDIV", "kpCMA"}) {
    names.emplace_back(key);
  }
  return names;
}

std::vector<KeySequence> terminalKeySequences() {
  std::vector<KeySequence> sequences;
  auto add = [&](std::string_view name, const char* value) {
    if (value == nullptr || value[0] != '\033' || name == "kmous") return;
    sequences.push_back({value, name});
  };
  for (const char* const* name = strnames; *name != nullptr; ++name) {
    if ((*name)[0] == 'k') add(*name, stringCapability(*name));
  }
  // The names stay with the table: terminfo keeps no string for a name it was asked for.
  static const std::vector<std::string> extended = extendedKeyNames();
  for (const std::string& name : extended) add(name, stringCapability(name.c_str()));
  for (const KeySequence& own : ownKeySequences()) {
    bool taken = std::any_of(sequences.begin(), sequences.end(), [&](const KeySequence& known) {
      return known.sequence == own.sequence;
    });
    if (!taken) sequences.push_back(own);
  }
  return sequences;
}

TerminalCapabilities TerminalCapabilities::fromTerminfo() {
  TerminalCapabilities c;
  c.cursorAddress = stringCapability("cup");
  c.column = stringCapability("hpa");
  c.row = stringCapability("vpa");
  c.right = stringCapability("cuf");
  c.left = stringCapability("cub");
  c.up = stringCapability("cuu");
  c.down = stringCapability("cud");
  c.rightOne = stringCapability("cuf1");
  c.leftOne = stringCapability("cub1");
  c.upOne = stringCapability("cuu1");
  c.downOne = stringCapability("cud1");
  c.carriageReturn = stringCapability("cr");
  c.home = stringCapability("home");
  c.scrollRegion = stringCapability("csr");
  c.scrollForward = stringCapability("ind");
  c.scrollReverse = stringCapability("ri");
  c.scrollForwardBy = stringCapability("indn");
  c.scrollReverseBy = stringCapability("rin");
  c.eraseLine = stringCapability("el");
  c.eraseCharacters = stringCapability("ech");
  c.clearScreen = stringCapability("clear");
  c.eraseBelow = stringCapability("ed");
  c.deleteCharacters = stringCapability("dch");
  c.insertCharacters = stringCapability("ich");
  c.plain = stringCapability("sgr0");
  c.foreground = stringCapability("setaf");
  c.background = stringCapability("setab");
  c.defaultColors = stringCapability("op");
  c.bold = stringCapability("bold");
  c.blink = stringCapability("blink");
  c.reverse = stringCapability("rev");
  if (flag("hs")) {
    c.titleStart = stringCapability("tsl");
    c.titleEnd = stringCapability("fsl");
    c.titleRemove = stringCapability("dsl");
  }
  if ((c.titleStart == nullptr || c.titleEnd == nullptr) && flag("XT")) {
    c.titleStart = kXtermTitleStart;
    c.titleEnd = kXtermTitleEnd;
    c.titleRemove = nullptr;
  }
  if (c.titleStart != nullptr && std::string_view(c.titleStart).starts_with("\033]")) {
    c.titlePush = kXtermTitlePush;
    c.titlePop = kXtermTitlePop;
  }
  c.eraseInColor = flag("bce");
  c.autoMargins = flag("am");
  c.lateWrap = flag("xenl");
  c.moveInRendition = flag("msgr");
  c.colors = tigetnum("colors");
  return c;
}

ColorDepth TerminalCapabilities::depth() const {
  if (foreground == nullptr || background == nullptr) return ColorDepth::none;
  if (colors >= 16) return ColorDepth::sixteen;
  if (colors >= 8) return ColorDepth::eight;
  return ColorDepth::none;
}

void TerminfoOutput::put(const char* capability) {
  emit(out_, capability);
}

void TerminfoOutput::put(const char* capability, int p1) {
  if (capability != nullptr) emit(out_, tiparm(capability, p1));
}

void TerminfoOutput::put(const char* capability, int p1, int p2) {
  if (capability != nullptr) emit(out_, tiparm(capability, p1, p2));
}

std::string TerminfoOutput::of(const char* capability) {
  if (capability == nullptr) return "";
  if (std::optional<std::string> plain = plainExpansion(capability, 0, 0)) return *plain;
  std::string out;
  TerminfoOutput(out).put(capability);
  return out;
}

std::string TerminfoOutput::of(const char* capability, int p1) {
  if (capability == nullptr) return "";
  if (std::optional<std::string> plain = plainExpansion(capability, p1, 0)) return *plain;
  std::string out;
  TerminfoOutput(out).put(capability, p1);
  return out;
}

std::string TerminfoOutput::of(const char* capability, int p1, int p2) {
  if (capability == nullptr) return "";
  if (std::optional<std::string> plain = plainExpansion(capability, p1, p2)) return *plain;
  std::string out;
  TerminfoOutput(out).put(capability, p1, p2);
  return out;
}
