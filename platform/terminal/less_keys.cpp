#include "platform/terminal/less_keys.h"

#include <string>
#include <string_view>

#include "platform/host/keyboard.h"

namespace {

constexpr char32_t kEsc = 0x1B;

constexpr char32_t ctrl(char32_t letter) {
  return letter & 0x1F;
}

// How a key of less's moves, and so what a number typed before it does.
enum class Motion : uint8_t {
  line,        // the PC key, a number of times
  window,      // a page, or a number of lines
  sizeWindow,  // the same, the number becoming the window from then on (z, w)
  halfWindow,  // half a window, the number becoming the half from then on (d, u)
  start,       // the PC key, or with a number that line
  percent,     // the start, or with a number that percent into the document
  once,        // the PC key once, whatever number came before
};

struct LessKey {
  char32_t typed;
  std::string_view pcKey;  // the name of the PC key it stands for
  bool forward;            // for the moves by lines: down rather than up
  Motion motion;
};

constexpr LessKey kLessKeys[] = {
    {U'e', "Down", true, Motion::line},
    {U'j', "Down", true, Motion::line},
    {U'\r', "Down", true, Motion::line},
    {ctrl(U'e'), "Down", true, Motion::line},
    {ctrl(U'n'), "Down", true, Motion::line},
    {ctrl(U'j'), "Down", true, Motion::line},
    {U'y', "Up", false, Motion::line},
    {U'k', "Up", false, Motion::line},
    {ctrl(U'y'), "Up", false, Motion::line},
    {ctrl(U'k'), "Up", false, Motion::line},
    {ctrl(U'p'), "Up", false, Motion::line},
    {U'f', "PgDn", true, Motion::window},
    {U' ', "PgDn", true, Motion::window},
    {ctrl(U'f'), "PgDn", true, Motion::window},
    {ctrl(U'v'), "PgDn", true, Motion::window},
    {U'b', "PgUp", false, Motion::window},
    {ctrl(U'b'), "PgUp", false, Motion::window},
    {U'z', "PgDn", true, Motion::sizeWindow},
    {U'w', "PgUp", false, Motion::sizeWindow},
    {U'd', "Down", true, Motion::halfWindow},
    {ctrl(U'd'), "Down", true, Motion::halfWindow},
    {U'u', "Up", false, Motion::halfWindow},
    {ctrl(U'u'), "Up", false, Motion::halfWindow},
    {U'g', "Home", false, Motion::start},
    {U'<', "Home", false, Motion::start},
    {U'G', "End", true, Motion::start},
    {U'>', "End", true, Motion::start},
    {U'p', "Home", false, Motion::percent},
    {U'%', "Home", false, Motion::percent},
    {U'q', "Esc", false, Motion::once},
    {U'Q', "Esc", false, Motion::once},
};

// The keys that ask the front end, and what they ask.
struct AskingKey {
  char32_t typed;
  LessAsk ask;
};

constexpr AskingKey kAskingKeys[] = {
    {U'/', LessAsk::findForward},   {U'?', LessAsk::findBackward},  {U'n', LessAsk::againForward},
    {U'N', LessAsk::againBackward}, {U'=', LessAsk::position},      {ctrl(U'g'), LessAsk::position},
    {U'h', LessAsk::help},          {U'H', LessAsk::help},          {U'r', LessAsk::repaint},
    {U'R', LessAsk::repaint},       {ctrl(U'r'), LessAsk::repaint}, {U'v', LessAsk::edit},
    {U'F', LessAsk::follow},
};

// What Esc and a key stand for: another key of less's, or one that asks.
struct EscKey {
  char32_t typed;
  char32_t as;  // the key of kLessKeys it means, or 0
  LessAsk ask;
};

constexpr EscKey kEscKeys[] = {
    {U'v', U'b', LessAsk::none},       {U'<', U'g', LessAsk::none},
    {U'>', U'G', LessAsk::none},       {U'n', 0, LessAsk::againForward},
    {U'N', 0, LessAsk::againBackward}, {U'u', 0, LessAsk::unhighlight},
};

// The keys that begin a two-key command.
constexpr std::u32string_view kPrefixes = U"\x1bm':Z-";

// A key by its name, or a letter key by its letter.
uint16_t word(std::string_view name) {
  // Both lookups are dereferenced unchecked, so every name used here must be one the keyboard
  // tables know.
  return name.size() == 1 ? *keyForCharacter(name[0]) : *keyForName(name);
}

std::vector<uint16_t> repeated(int times, std::string_view name) {
  return std::vector<uint16_t>(static_cast<size_t>(times), word(name));
}

bool isMarkLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z');
}

LessStep jumping(LessStep step) {
  step.jump = true;
  return step;
}

LessStep asking(LessAsk ask) {
  return LessStep{{}, ask};
}

}  // namespace

std::vector<uint16_t> goToLineWords(int line) {
  std::vector<uint16_t> words = {word("N"), word("Home")};  // Home empties the field first
  for (char digit : std::to_string(line)) words.push_back(*keyForCharacter(digit));
  words.push_back(word("Enter"));
  return words;
}

std::optional<LessStep> LessKeys::translate(const TerminalKey& key) {
  std::optional<int> count = count_;
  count_.reset();
  char32_t prefix = prefix_;
  prefix_ = 0;
  if (key.kind != TerminalKey::Kind::character) return std::nullopt;
  char32_t typed = key.character;
  if (prefix != 0) return afterPrefix(prefix, typed);
  if (kPrefixes.find(typed) != std::u32string_view::npos) {
    prefix_ = typed;
    return LessStep{};
  }
  if (typed >= U'0' && typed <= U'9') {
    int grown = count.value_or(0) * 10 + static_cast<int>(typed - U'0');
    count_ = grown <= kMaxCount ? grown : count;
    return LessStep{};
  }
  return single(typed, count);
}

std::optional<LessStep> LessKeys::afterPrefix(char32_t prefix, char32_t typed) {
  switch (prefix) {
    case U'm':
    case U'\'':
      if (prefix == U'\'' && typed == U'\'') return LessStep{{}, LessAsk::goToMark, 0, typed};
      if (!isMarkLetter(typed)) return LessStep{};
      return LessStep{{}, prefix == U'm' ? LessAsk::setMark : LessAsk::goToMark, 0, typed};
    case U':':
      if (typed == U'n') return asking(LessAsk::nextFile);
      if (typed == U'p') return asking(LessAsk::previousFile);
      return typed == U'q' || typed == U'Q' ? single(U'q', std::nullopt) : LessStep{};
    case U'Z':
      return typed == U'Z' ? single(U'q', std::nullopt) : LessStep{};
    case U'-':
      return typed == U'N' ? asking(LessAsk::lineNumbers) : LessStep{};
    default:
      break;
  }
  for (const EscKey& esc : kEscKeys) {
    if (esc.typed != typed) continue;
    return esc.as != 0 ? single(esc.as, std::nullopt) : asking(esc.ask);
  }
  if (typed == U')') return LessStep{{word("Right")}};
  if (typed == U'(') return LessStep{{word("Left")}};
  return LessStep{};
}

std::optional<LessStep> LessKeys::single(char32_t typed, std::optional<int> count) {
  for (const AskingKey& asks : kAskingKeys) {
    if (asks.typed != typed) continue;
    LessStep step = asking(asks.ask);
    step.count = count.value_or(0);
    return step;
  }
  for (const LessKey& less : kLessKeys) {
    if (less.typed != typed) continue;
    std::string_view byLine = less.forward ? "Down" : "Up";
    switch (less.motion) {
      case Motion::line:
        return LessStep{repeated(count.value_or(1), less.pcKey)};
      case Motion::sizeWindow:
        if (count) window_ = *count;
        [[fallthrough]];
      case Motion::window:
        if (count) return LessStep{repeated(*count, byLine)};
        if (window_) return LessStep{repeated(*window_, byLine)};
        return LessStep{{word(less.pcKey)}};
      case Motion::halfWindow:
        if (count) halfWindow_ = *count;
        return LessStep{repeated(halfWindow_, less.pcKey)};
      case Motion::start:
        return jumping({count ? goToLineWords(*count) : std::vector{word(less.pcKey)}});
      case Motion::percent:
        if (count) return LessStep{{}, LessAsk::percent, *count};
        return jumping({{word(less.pcKey)}});
      case Motion::once:
        return LessStep{{word(less.pcKey)}};
    }
  }
  return std::nullopt;
}
