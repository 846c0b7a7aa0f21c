// The terminal's keys as the BIOS key words of the same PC keys, and PC attributes as the
// terminal's colours: one table of cases each.
#include <gtest/gtest.h>

#include <cctype>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>

#include "platform/host/key_script.h"
#include "platform/terminal/less_keys.h"
#include "platform/terminal/less_reader.h"
#include "platform/terminal/terminal_colors.h"
#include "platform/terminal/terminal_keys.h"
#include "tests/support/case_name.h"

namespace {

// Turns both sides of a comparison into text, so that a failure shows hexadecimal words, and a key
// without a word differs from every word: 0x0082 becomes "0x0082", an empty optional "none".
std::string hexWord(std::optional<uint16_t> word) {
  if (!word) return "none";
  std::ostringstream out;
  // The width applies only to the next item written, so it has to come after the "0x" and right
  // before the word.
  out << "0x" << std::hex << std::uppercase << std::setw(4) << std::setfill('0') << *word;
  return out.str();
}

// One key and the word it should give. Both key suites use it: the one for a key alone and the one
// for a key after Esc.
struct KeyCase {
  std::string typed;  // what the user pressed, for the failure message
  TerminalKey key;
  // The scan code is in the high byte and the character in the low one: 0x1E61 is scan code 0x1E
  // with 'a', 0x61. Empty where the key should give no word at all.
  std::optional<uint16_t> word;
  const std::string& what() const { return typed; }
  friend std::ostream& operator<<(std::ostream& out, const KeyCase& c) { return out << c.typed; }
};

// The cases here pass string literals, so the view stays valid for as long as the cases do.
TerminalKey code(std::string_view capability) {
  return TerminalKey::named(capability);
}
TerminalKey text(char32_t value) {
  return TerminalKey::of(value);
}

// A test name made of the case's number and description: letters and digits, "_" for the
// rest.
template <typename Case>
std::string numberedName(const ::testing::TestParamInfo<Case>& param) {
  // GoogleTest wants the names within a suite to be unique. The index sees to that where
  // descriptions are nothing but punctuation, such as "!" and "~", or differ only in it.
  return std::to_string(param.index) + "_" + caseName(param.param.what());
}

class BiosKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Comparing the texts checks the word and its absence in one go: a key that wrongly gives a word
// fails as "0x8D00" against "none", for example.
TEST_P(BiosKeyTest, GivesThePcKeyboardsWord) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(hexWord(biosKeyFor(c.key)), hexWord(c.word)) << c.typed;
}

// Cursor keys have character 0, so Up is 0x4800, while Backspace carries its character, 0x0E08.
// Shift leaves the word of a cursor or editing key as it is. Ctrl gives a scan code of its own,
// 0x7300 for Left against 0x4B00 alone, and Ctrl+Up and Alt+Left have no word here.
INSTANTIATE_TEST_SUITE_P(
    CursorAndEditingKeys, BiosKeyTest,
    ::testing::Values(
        KeyCase{"Up", code("kcuu1"), 0x4800}, KeyCase{"Down", code("kcud1"), 0x5000},
        KeyCase{"Left", code("kcub1"), 0x4B00}, KeyCase{"Right", code("kcuf1"), 0x4D00},
        KeyCase{"Home", code("khome"), 0x4700}, KeyCase{"End", code("kend"), 0x4F00},
        KeyCase{"PgUp", code("kpp"), 0x4900}, KeyCase{"PgDn", code("knp"), 0x5100},
        KeyCase{"Ins", code("kich1"), 0x5200}, KeyCase{"Del", code("kdch1"), 0x5300},
        KeyCase{"Backspace key", code("kbs"), 0x0E08},
        KeyCase{"keypad Enter", code("kent"), 0x1C0D}, KeyCase{"Shift+Tab", code("kcbt"), 0x0F00},
        KeyCase{"Shift+Up", code("kri"), 0x4800}, KeyCase{"Shift+Down", code("kind"), 0x5000},
        KeyCase{"Shift+Left", code("kLFT"), 0x4B00}, KeyCase{"Shift+PgDn", code("kNXT"), 0x5100},
        KeyCase{"Shift+Del", code("kDC"), 0x5300}, KeyCase{"Ctrl+Left", code("kLFT5"), 0x7300},
        KeyCase{"Ctrl+Right", code("kRIT5"), 0x7400}, KeyCase{"Ctrl+Home", code("kHOM5"), 0x7700},
        KeyCase{"Ctrl+End", code("kEND5"), 0x7500}, KeyCase{"Ctrl+PgUp", code("kPRV5"), 0x8400},
        KeyCase{"Ctrl+PgDn", code("kNXT5"), 0x7600}, KeyCase{"Ctrl+Up", code("kUP5"), std::nullopt},
        KeyCase{"Alt+Left", code("kLFT3"), std::nullopt}),
    numberedName<KeyCase>);

// The keypad in application mode, as a PC keypad with NumLock on: the cursor key's scan code
// with the digit.
INSTANTIATE_TEST_SUITE_P(
    Keypad, BiosKeyTest,
    ::testing::Values(
        KeyCase{"keypad 7", code("ka1"), 0x4737}, KeyCase{"keypad 9", code("ka3"), 0x4939},
        KeyCase{"keypad 5", code("kb2"), 0x4C35}, KeyCase{"keypad 1", code("kc1"), 0x4F31},
        KeyCase{"keypad 3", code("kc3"), 0x5133}, KeyCase{"keypad 5 as kbeg", code("kbeg"), 0x4C35},
        KeyCase{"keypad 8", code("ka2"), 0x4838}, KeyCase{"keypad 4", code("kb1"), 0x4B34},
        KeyCase{"keypad 6", code("kb3"), 0x4D36}, KeyCase{"keypad 2", code("kc2"), 0x5032},
        KeyCase{"keypad 0", code("kpZRO"), 0x5230}, KeyCase{"keypad point", code("kpDOT"), 0x532E},
        KeyCase{"keypad plus", code("kpADD"), 0x4E2B},
        KeyCase{"keypad minus", code("kpSUB"), 0x4A2D},
        KeyCase{"keypad times", code("kpMUL"), 0x372A},
        KeyCase{"keypad divide", code("kpDIV"), 0x352F},
        KeyCase{"keypad comma", code("kpCMA"), std::nullopt}),
    numberedName<KeyCase>);

// The terminal numbers its function keys in groups of twelve: 1 to 12 plain, then from 13 with
// Shift, 25 with Ctrl, 37 with Ctrl and Shift, 49 with Alt and 61 with Alt and Shift. Ten keys of
// a group at most have a word, with scan codes in sequence: kf34 is 34 - 25 = 9 places after
// Ctrl+F1, and 0x5E + 9 is 0x67. The eleventh and twelfth give none, nor does a name whose rest is
// not a number.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, BiosKeyTest,
    ::testing::Values(
        KeyCase{"F1", code("kf1"), 0x3B00}, KeyCase{"F5", code("kf5"), 0x3F00},
        KeyCase{"F10", code("kf10"), 0x4400}, KeyCase{"F11", code("kf11"), std::nullopt},
        KeyCase{"F12", code("kf12"), std::nullopt}, KeyCase{"Shift+F1", code("kf13"), 0x5400},
        KeyCase{"Shift+F10", code("kf22"), 0x5D00},
        KeyCase{"Shift+F11", code("kf23"), std::nullopt}, KeyCase{"Ctrl+F1", code("kf25"), 0x5E00},
        KeyCase{"Ctrl+F10", code("kf34"), 0x6700},
        KeyCase{"Ctrl+Shift+F1", code("kf37"), std::nullopt},
        KeyCase{"Alt+F1", code("kf49"), 0x6800}, KeyCase{"Alt+F10", code("kf58"), 0x7100},
        KeyCase{"Alt+Shift+F1", code("kf61"), std::nullopt},
        KeyCase{"not a function key", code("kfx"), std::nullopt}),
    numberedName<KeyCase>);

// Characters of one key share its scan code: 'a', 'A' and Ctrl+A are 0x1E with 0x61, 0x41 and
// 0x01. A carriage return is Enter, but a line feed is Ctrl+J, 0x240A. Both 0x7F and 0x08 are the
// Backspace key, so Ctrl+H cannot be told from it. Beyond ASCII the scan code is 0 and the low
// byte is the character's place in code page 437, 0x82 or 130 for the e acute; a character that
// the page lacks gives no word.
INSTANTIATE_TEST_SUITE_P(
    Characters, BiosKeyTest,
    ::testing::Values(KeyCase{"a", text('a'), 0x1E61}, KeyCase{"A", text('A'), 0x1E41},
                      KeyCase{"n", text('n'), 0x316E}, KeyCase{"z", text('z'), 0x2C7A},
                      KeyCase{"0", text('0'), 0x0B30}, KeyCase{"1", text('1'), 0x0231},
                      KeyCase{"!", text('!'), 0x0221}, KeyCase{"space", text(' '), 0x3920},
                      KeyCase{"~", text('~'), 0x297E}, KeyCase{"/", text('/'), 0x352F},
                      KeyCase{"Enter (CR)", text('\r'), 0x1C0D}, KeyCase{"Tab", text('\t'), 0x0F09},
                      KeyCase{"Backspace as DEL", text(0x7F), 0x0E08},
                      KeyCase{"Backspace as BS", text(0x08), 0x0E08},
                      KeyCase{"Esc", text(0x1B), 0x011B}, KeyCase{"Ctrl+A", text(0x01), 0x1E01},
                      KeyCase{"Ctrl+C", text(0x03), 0x2E03}, KeyCase{"Ctrl+J", text(0x0A), 0x240A},
                      KeyCase{"Ctrl+N", text(0x0E), 0x310E}, KeyCase{"Ctrl+Z", text(0x1A), 0x2C1A},
                      KeyCase{"Ctrl+\\", text(0x1C), 0x2B1C}, KeyCase{"Ctrl+]", text(0x1D), 0x1B1D},
                      KeyCase{"Ctrl+@", text(0x00), std::nullopt},
                      KeyCase{"Ctrl+^", text(0x1E), std::nullopt},
                      KeyCase{"e acute, as Alt+130 on the keypad", text(U'é'), 0x0082},
                      KeyCase{"a light shade", text(U'░'), 0x00B0},
                      KeyCase{"a euro sign, not in code page 437", text(U'€'), std::nullopt}),
    numberedName<KeyCase>);

class EscWithKeyTest : public ::testing::TestWithParam<KeyCase> {};

// Here the key is the one that came right after an Esc, and an empty result means that the two do
// not make a single PC key.
TEST_P(EscWithKeyTest, IsAltWithTheKeyOrNothing) {
  const KeyCase& c = GetParam();
  EXPECT_EQ(hexWord(biosKeyForEscWith(c.key)), hexWord(c.word)) << c.typed;
}

// Alt with a letter is the letter's scan code with character 0, the same for either case: 'x' and
// 'X' both give 0x2D00. A second Esc gives the word of one Esc. Digits, control characters, named
// keys and characters beyond ASCII make no pair.
INSTANTIATE_TEST_SUITE_P(Pairs, EscWithKeyTest,
                         ::testing::Values(KeyCase{"Alt+x", text('x'), 0x2D00},
                                           KeyCase{"Alt+Shift+x", text('X'), 0x2D00},
                                           KeyCase{"Alt+n", text('n'), 0x3100},
                                           KeyCase{"Esc Esc", text(0x1B), 0x011B},
                                           KeyCase{"Alt+1", text('1'), std::nullopt},
                                           KeyCase{"Alt+Ctrl+A", text(0x01), std::nullopt},
                                           KeyCase{"Alt+Up", code("kcuu1"), std::nullopt},
                                           KeyCase{"Alt+e acute", text(U'é'), std::nullopt}),
                         numberedName<KeyCase>);

// A PC attribute, the two settings that decide how it is shown, and the style expected. The cases
// fill the fields by position, so their order matters.
struct StyleCase {
  std::string description;
  uint8_t attribute;
  ColorDepth depth;
  HighBit highBit;
  TerminalStyle style;
  const std::string& what() const { return description; }
  friend std::ostream& operator<<(std::ostream& out, const StyleCase& c) {
    return out << c.description;
  }
};

// The test compares styles through this text, so a field that is not written here is not checked.
// Colours are always shown, -1 being the terminal's own, and the flags only where they are set.
std::string describe(const TerminalStyle& s) {
  std::ostringstream out;
  out << "fg " << s.foreground << " bg " << s.background << (s.bold ? " bold" : "")
      << (s.blink ? " blink" : "") << (s.reverse ? " reverse" : "");
  return out.str();
}

class StyleTest : public ::testing::TestWithParam<StyleCase> {};

TEST_P(StyleTest, ShowsThePcColours) {
  const StyleCase& c = GetParam();
  EXPECT_EQ(describe(styleFor(c.attribute, c.depth, c.highBit)), describe(c.style))
      << c.description;
}

// The depth decides how a bright foreground is shown: 0x0F is colour 15 with k16, colour 7 and
// bold with k8, and bold in the terminal's own colour with kMono.
constexpr ColorDepth k16 = ColorDepth::sixteen;
constexpr ColorDepth k8 = ColorDepth::eight;
constexpr ColorDepth kMono = ColorDepth::none;
// These two settle what bit 7 of the attribute means: 0x9E is a blinking 11 on 4 with kBlink, and
// a steady 11 on 12 with kBright.
constexpr HighBit kBlink = HighBit::blink;
constexpr HighBit kBright = HighBit::brightBackground;

// The PC has blue in bit 0 and red in bit 2, the terminal the other way round, so the two bits
// change places: blue 1 becomes 4 and brown 6 becomes 3. The bright bit adds 8: in 0x4E the
// foreground 14 is 8 + 6, so 8 + 3 = 11, and the background 4 becomes 1. With eight colours a
// bright background loses its brightness, 0xC1 giving 4 on 1. Without colours a grey background
// turns into reverse video, but a blue one leaves no trace.
INSTANTIATE_TEST_SUITE_P(
    Attributes, StyleTest,
    ::testing::Values(
        StyleCase{"grey on black", 0x07, k16, kBlink, {7, 0}},
        StyleCase{"bright white on blue", 0x1F, k16, kBlink, {15, 4}},
        StyleCase{"yellow on red", 0x4E, k16, kBlink, {11, 1}},
        StyleCase{"cyan on green", 0x23, k16, kBlink, {6, 2}},
        StyleCase{"brown on magenta", 0x56, k16, kBlink, {3, 5}},
        StyleCase{"light blue on black", 0x09, k16, kBlink, {12, 0}},
        StyleCase{"light red on black", 0x0C, k16, kBlink, {9, 0}},
        StyleCase{"black on grey", 0x70, k16, kBlink, {0, 7}},
        StyleCase{"bit 7 blinks", 0x9E, k16, kBlink, {11, 4, false, true}},
        StyleCase{"bit 7 as a bright background", 0x9E, k16, kBright, {11, 12}},
        StyleCase{"white on white, bright", 0xFF, k16, kBright, {15, 15}},
        StyleCase{"eight colours: bold for bright", 0x1F, k8, kBlink, {7, 4, true}},
        StyleCase{"eight colours: dark stays plain", 0x43, k8, kBlink, {6, 1}},
        StyleCase{"eight colours: blink", 0xC1, k8, kBlink, {4, 1, false, true}},
        StyleCase{"eight colours: a bright background is dark", 0xC1, k8, kBright, {4, 1}},
        StyleCase{"no colours: plain", 0x07, kMono, kBlink, {-1, -1}},
        StyleCase{"no colours: bright is bold", 0x0F, kMono, kBlink, {-1, -1, true}},
        StyleCase{"no colours: grey background reverses",
                  0x70,
                  kMono,
                  kBlink,
                  {-1, -1, false, false, true}},
        StyleCase{"no colours: blue background stays", 0x1E, kMono, kBlink, {-1, -1, true}},
        StyleCase{"no colours: blink", 0x87, kMono, kBlink, {-1, -1, false, true}}),
    numberedName<StyleCase>);

// What less's keys type: `typed` one character after another while the viewer waits for a
// command, the PC's own keys (which translate leaves to the caller) shown as "pc:x".
struct LessCase {
  std::string typed;
  // Items are separated by one space. Those that begin with "pc:" or "ask:" are compared as text;
  // the others are key words.
  std::string script;  // the key words expected, as a key script
  const std::string& what() const { return typed; }
  friend std::ostream& operator<<(std::ostream& out, const LessCase& c) { return out << c.typed; }
};

// Gives each request the word that the cases use after "ask:". A new enumerator needs a case here,
// or it would be reported as "none".
std::string askName(LessAsk ask) {
  switch (ask) {
    case LessAsk::findForward:
      return "find";
    case LessAsk::findBackward:
      return "findBack";
    case LessAsk::againForward:
      return "again";
    case LessAsk::againBackward:
      return "againBack";
    case LessAsk::unhighlight:
      return "unhighlight";
    case LessAsk::percent:
      return "percent";
    case LessAsk::setMark:
      return "mark";
    case LessAsk::goToMark:
      return "goToMark";
    case LessAsk::position:
      return "position";
    case LessAsk::help:
      return "help";
    case LessAsk::repaint:
      return "repaint";
    case LessAsk::edit:
      return "edit";
    case LessAsk::lineNumbers:
      return "lineNumbers";
    case LessAsk::follow:
      return "follow";
    case LessAsk::nextFile:
      return "nextFile";
    case LessAsk::previousFile:
      return "previousFile";
    case LessAsk::none:
      break;
  }
  return "none";
}

class LessKeysTest : public ::testing::TestWithParam<LessCase> {};

TEST_P(LessKeysTest, TypeTheViewersCommands) {
  const LessCase& c = GetParam();
  // One translator takes the whole string, so a count, an Esc or the first key of a pair carries
  // over to the next character. Each case starts with a new one.
  LessKeys less;
  std::vector<uint16_t> words;
  std::string passed;
  for (char typed : c.typed) {
    // The cases hold only ASCII characters, so the cast gives the same value whether char is
    // signed or not.
    auto translated = less.translate(text(static_cast<char32_t>(typed)));
    // An empty optional leaves the key to the PC. That differs from a step with no words and no
    // request, which means the key was taken, like an Esc or the digits of a count, and adds
    // nothing to either list.
    if (!translated) {
      passed += std::string(passed.empty() ? "" : " ") + "pc:" + typed;
      continue;
    }
    words.insert(words.end(), translated->words.begin(), translated->words.end());
    if (translated->ask != LessAsk::none) {
      passed += std::string(passed.empty() ? "" : " ") + "ask:" + askName(translated->ask);
    }
  }
  std::vector<uint16_t> expected;
  std::string expectedPassed;
  size_t at = 0;
  for (std::string_view script = c.script; at < script.size();) {
    // The last item has no space after it, so find gives npos and min turns that into the length.
    // In "pc:x Down" the items are 0 to 4 and 5 to 9, then at becomes 10 and the loop ends. An
    // empty script never enters it.
    size_t end = std::min(script.find(' ', at), script.size());
    std::string_view item = script.substr(at, end - at);
    at = end + 1;
    if (item.rfind("pc:", 0) == 0 || item.rfind("ask:", 0) == 0) {
      expectedPassed += std::string(expectedPassed.empty() ? "" : " ") + std::string(item);
    } else {
      std::vector<uint16_t> more = parseKeyScript(item);
      expected.insert(expected.end(), more.begin(), more.end());
    }
  }
  // Key words and the other items are compared as two separate lists, so the order is checked
  // within each list but not between a word and a request.
  EXPECT_EQ(words, expected) << c.typed;
  EXPECT_EQ(passed, expectedPassed) << c.typed;
}

// The summary h shows fits the text window, row by row.
TEST(LessKeysTest, TheSummaryFitsTheTextWindow) {
  const std::vector<std::string>& rows = LessReader::helpRows();
  EXPECT_LE(rows.size(), 23u);
  // size() counts bytes, which equals columns only while the rows are plain ASCII.
  for (const std::string& row : rows) EXPECT_LE(row.size(), 80u) << row;
}

// A key that types no character is the PC's, also where it follows an Esc or a number, which
// it drops: the next j moves one line.
TEST(LessKeysTest, KeysWithoutACharacterAreThePCs) {
  for (const std::u32string& before :
       {std::u32string(), std::u32string(U"\x1b"), std::u32string(U"12")}) {
    LessKeys less;
    // The Esc and the digits must be taken by the translator, or there would be nothing pending
    // for the next key to drop.
    for (char32_t typed : before) ASSERT_TRUE(less.translate(text(typed)));
    EXPECT_FALSE(less.translate(TerminalKey::named("kcud1")));
    std::optional<LessStep> j = less.translate(text(U'j'));
    ASSERT_TRUE(j);
    // One Down shows that nothing was left over: a count of 12 still in force would give twelve of
    // them, and an Esc still pending would make a pair with the j.
    EXPECT_EQ(j->words, parseKeyScript("Down"));
  }
}

// A count belongs to the next command: "5j12k" is five down and twelve up, and in "3xj" the PC's x
// uses it up. After d or z it stays as the new size, so "5dd" moves 5 twice and "6zfw" 6 three
// times, where d alone moves 11. A number before g is typed after N and Home, five nines coming
// out as four. An Esc, ':' or 'Z' followed by a key that makes no command with it drops both. In
// these literals a hexadecimal digit right after an escape such as \x1b would be read as part of
// it.
INSTANTIATE_TEST_SUITE_P(
    Keys, LessKeysTest,
    ::testing::Values(
        LessCase{"q", "Esc"}, LessCase{"Q", "Esc"}, LessCase{":q", "Esc"}, LessCase{"ZZ", "Esc"},
        LessCase{":x", ""}, LessCase{"Zq", ""}, LessCase{" b", "PgDn PgUp"},
        LessCase{"f\x06\x16", "PgDn PgDn PgDn"}, LessCase{"\x02", "PgUp"},
        LessCase{"jk", "Down Up"}, LessCase{"e\r\x05\x0e\n", "Down Down Down Down Down"},
        LessCase{"y\x19\x0b\x10", "Up Up Up Up"}, LessCase{"gG", "Home End"},
        LessCase{"<>", "Home End"}, LessCase{"5j12k", "Down*5 Up*12"},
        LessCase{"120g", "N Home 1 2 0 Enter"}, LessCase{"7G", "N Home 7 Enter"},
        LessCase{"99999g", "N Home 9 9 9 9 Enter"}, LessCase{"3 ", "Down*3"},
        LessCase{"4b", "Up*4"}, LessCase{"du\x04\x15", "Down*11 Up*11 Down*11 Up*11"},
        LessCase{"5dd4u", "Down*5 Down*5 Up*4"}, LessCase{"zw", "PgDn PgUp"},
        LessCase{"6zfw", "Down*6 Down*6 Up*6"}, LessCase{"3xj", "pc:x Down"},
        LessCase{"cT", "pc:c pc:T"}, LessCase{"/", "ask:find"}, LessCase{"?", "ask:findBack"},
        LessCase{"nN3n", "ask:again ask:againBack ask:again"},
        LessCase{"\x1bn\x1bN\x1bu", "ask:again ask:againBack ask:unhighlight"},
        LessCase{"\x1b", ""}, LessCase{"\x1bq", ""}, LessCase{"\x1b\x1bj", "Down"},
        LessCase{"\x1bv\x1b<\x1b>", "PgUp Home End"}, LessCase{"\x1b)\x1b(", "Right Left"},
        LessCase{"p%", "Home Home"}, LessCase{"50p", "ask:percent"},
        LessCase{"ma'a", "ask:mark ask:goToMark"}, LessCase{"m1'", ""},
        LessCase{"''", "ask:goToMark"}, LessCase{"=\x07", "ask:position ask:position"},
        LessCase{"hH", "ask:help ask:help"},
        LessCase{"rR\x12", "ask:repaint ask:repaint ask:repaint"}, LessCase{"v", "ask:edit"},
        LessCase{"-N-x", "ask:lineNumbers"}, LessCase{"F", "ask:follow"},
        LessCase{":n:p", "ask:nextFile ask:previousFile"}),
    numberedName<LessCase>);

}  // namespace
