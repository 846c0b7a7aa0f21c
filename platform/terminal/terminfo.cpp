#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string_view>

namespace {

// The entry's own value of a string capability named through term.h (cursor_address and the
// like, read straight from the entry rather than looked up by name), or null.
const char* present(const char* value) {
  return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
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
  return present(cursor_address) != nullptr ? TerminalEntry::usable : TerminalEntry::cannotAddress;
}

void releaseTerminalEntry() {
  if (cur_term != nullptr) del_curterm(cur_term);
}

const char* stringCapability(const char* name) {
  return present(tigetstr(name));
}

// Every key string of the entry, standard and extended, by its name: read from the entry's
// own tables (term.h shows them for reading), which is much quicker than asking terminfo for
// each name.
std::vector<KeySequence> terminalKeySequences() {
  std::vector<KeySequence> sequences;
  auto add = [&](std::string_view name, const char* value) {
    value = present(value);
    if (value == nullptr || value[0] != '\033' || name == "kmous") return;
    sequences.push_back({value, name});
  };
  const TERMTYPE& entry = *reinterpret_cast<const TERMTYPE*>(cur_term);
  for (size_t k = 0; k < STRCOUNT && strnames[k] != nullptr; ++k) {
    if (strnames[k][0] == 'k') add(strnames[k], entry.Strings[k]);
  }
  size_t firstExtended = entry.num_Strings - entry.ext_Strings;
  size_t firstName = static_cast<size_t>(entry.ext_Booleans) + entry.ext_Numbers;
  for (size_t k = 0; k < entry.ext_Strings; ++k) {
    const char* name = entry.ext_Names[firstName + k];
    if (name[0] == 'k') add(name, entry.Strings[firstExtended + k]);
  }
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
  c.cursorAddress = present(cursor_address);
  c.column = present(column_address);
  c.row = present(row_address);
  c.right = present(parm_right_cursor);
  c.left = present(parm_left_cursor);
  c.up = present(parm_up_cursor);
  c.down = present(parm_down_cursor);
  c.rightOne = present(cursor_right);
  c.leftOne = present(cursor_left);
  c.upOne = present(cursor_up);
  c.downOne = present(cursor_down);
  c.carriageReturn = present(carriage_return);
  c.home = present(cursor_home);
  c.scrollRegion = present(change_scroll_region);
  c.scrollForward = present(scroll_forward);
  c.scrollReverse = present(scroll_reverse);
  c.scrollForwardBy = present(parm_index);
  c.scrollReverseBy = present(parm_rindex);
  c.eraseLine = present(clr_eol);
  c.eraseCharacters = present(erase_chars);
  c.clearScreen = present(clear_screen);
  c.eraseBelow = present(clr_eos);
  c.deleteCharacters = present(parm_dch);
  c.insertCharacters = present(parm_ich);
  c.plain = present(exit_attribute_mode);
  c.foreground = present(set_a_foreground);
  c.background = present(set_a_background);
  c.defaultColours = present(orig_pair);
  c.bold = present(enter_bold_mode);
  c.blink = present(enter_blink_mode);
  c.reverse = present(enter_reverse_mode);
  if (has_status_line > 0) {
    c.titleStart = present(to_status_line);
    c.titleEnd = present(from_status_line);
    c.titleRemove = present(dis_status_line);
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
  c.eraseInColour = back_color_erase > 0;
  c.autoMargins = auto_right_margin > 0;
  c.lateWrap = eat_newline_glitch > 0;
  c.moveInRendition = move_standout_mode > 0;
  c.colours = max_colors;
  return c;
}

ColourDepth TerminalCapabilities::depth() const {
  if (foreground == nullptr || background == nullptr) return ColourDepth::none;
  if (colours >= 16) return ColourDepth::sixteen;
  if (colours >= 8) return ColourDepth::eight;
  return ColourDepth::none;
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

namespace {

// What put(capability, parameters...) would append: the plainest capabilities expanded
// here, the others by terminfo.
template <typename... Parameters>
std::string expansion(const char* capability, Parameters... parameters) {
  if (capability == nullptr) return "";
  int given[2] = {parameters...};  // those not given are 0
  if (std::optional<std::string> plain = plainExpansion(capability, given[0], given[1])) {
    return *plain;
  }
  std::string out;
  TerminfoOutput(out).put(capability, parameters...);
  return out;
}

}  // namespace

std::string TerminfoOutput::of(const char* capability) {
  return expansion(capability);
}

std::string TerminfoOutput::of(const char* capability, int p1) {
  return expansion(capability, p1);
}

std::string TerminfoOutput::of(const char* capability, int p1, int p2) {
  return expansion(capability, p1, p2);
}

size_t TerminfoStrings::KeyHash::operator()(const Key& key) const {
  auto pointer = reinterpret_cast<uintptr_t>(key.capability);
  auto p1 = static_cast<uint32_t>(key.p1);
  auto p2 = static_cast<uint32_t>(key.p2);
  return std::hash<uint64_t>()((pointer * 0x9E3779B97F4A7C15ull) ^ (uint64_t{p1} << 32) ^ p2);
}

const std::string& TerminfoStrings::of(const char* capability, int p1, int p2) {
  Key key{capability, p1, p2};
  auto known = strings_.find(key);
  if (known != strings_.end()) return known->second;
  std::string text = p2 != kNoParameter   ? TerminfoOutput::of(capability, p1, p2)
                     : p1 != kNoParameter ? TerminfoOutput::of(capability, p1)
                                          : TerminfoOutput::of(capability);
  return strings_.emplace(key, std::move(text)).first->second;
}

std::string TerminfoStrings::repeated(const char* capability, int times) {
  const std::string& step = of(capability);
  std::string out;
  for (int k = 0; k < times; ++k) out += step;
  return out;
}

std::optional<std::string> TerminfoStrings::steps(const char* one, const char* many, int count) {
  constexpr int kShortRepeat = 4;  // one-step sequences repeated at most this often
  std::optional<std::string> best;
  if (one != nullptr && count <= kShortRepeat) best = repeated(one, count);
  if (many != nullptr && (!best || of(many, count).size() < best->size())) best = of(many, count);
  return best;
}
