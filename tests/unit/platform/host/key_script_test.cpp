// Key scripts: names, typed text, raw words and repeats become BIOS key words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_script.h"

namespace {

// Runs parseKeyScript on two tables, one of scripts with the key words they must give, the other
// of bad scripts with the exact message of the KeyScriptError they must raise. The messages carry
// the line and column where the trouble starts, so the second table also fixes how positions are
// counted. A last test sits right at the limit on the number of keys, which the bad scripts
// overstep.
struct ScriptCase {
  std::string script;
  std::vector<uint16_t> keys;
  friend std::ostream& operator<<(std::ostream& out, const ScriptCase& c) {
    return out << c.script;
  }
};

class KeyScriptTest : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(KeyScriptTest, GivesTheKeyWordsAPcKeyboardGives) {
  EXPECT_EQ(parseKeyScript(GetParam().script), GetParam().keys);
}

// Names match in any case and may have several spellings, so PgDn, PgDown and PageDown all give
// 0x5100. A modifier changes the word and not just its character: Ctrl+PageDown is 0x7600. With
// Ctrl a letter keeps its scan code and types its control code, as C (0x43) becomes 0x03 in
// 0x2E03. The main and keypad stars type the same 0x2A under scan codes 0x09 and 0x37, and a star
// standing alone is a key, not a repeat.
INSTANTIATE_TEST_SUITE_P(
    Scripts, KeyScriptTest,
    ::testing::Values(
        ScriptCase{"", {}},
        ScriptCase{"Down PgDn F3 Enter Esc", {0x5000, 0x5100, 0x3D00, 0x1C0D, 0x011B}},
        ScriptCase{"down pgdn", {0x5000, 0x5100}}, ScriptCase{"Ctrl+C ctrl+c", {0x2E03, 0x2E03}},
        ScriptCase{"Shift+F1 Ctrl+F10 Alt+F1 F10", {0x5400, 0x6700, 0x6800, 0x4400}},
        ScriptCase{"Alt+X Num8 Num.", {0x2D00, 0x4838, 0x532E}},
        ScriptCase{"\"Ab 1\"", {0x1E41, 0x3062, 0x3920, 0x0231}},
        ScriptCase{"N 3 ;", {0x314E, 0x0433, 0x273B}},
        ScriptCase{"0x3B00 0x1c0d", {0x3B00, 0x1C0D}},
        ScriptCase{"Right*3", {0x4D00, 0x4D00, 0x4D00}},
        ScriptCase{"\"ab\"*2", {0x1E61, 0x3062, 0x1E61, 0x3062}},
        ScriptCase{"Up # a comment Down\nEsc", {0x4800, 0x011B}},
        ScriptCase{"\"#\" \"\\\"\"", {0x0423, 0x2822}}, ScriptCase{"* Num*", {0x092A, 0x372A}},
        ScriptCase{"Ctrl+[ Ctrl+H Ctrl+M", {0x1A1B, 0x2308, 0x320D}},
        ScriptCase{"PageDown pageup PgDown Escape Return Insert Delete",
                   {0x5100, 0x4900, 0x5100, 0x011B, 0x1C0D, 0x5200, 0x5300}},
        ScriptCase{"ArrowUp ArrowDown ArrowLeft ArrowRight", {0x4800, 0x5000, 0x4B00, 0x4D00}},
        ScriptCase{"Ctrl+PageDown Ctrl+ArrowLeft Ctrl+Return", {0x7600, 0x7300, 0x1C0A}},
        ScriptCase{"Num+ Spacebar BackSpace", {0x4E2B, 0x3920, 0x0E08}}));

// The script is a std::string because one case has a NUL in the middle; that case passes its
// length, 7, or the text would end after "Up".
struct BadScript {
  std::string script;
  std::string message;
  friend std::ostream& operator<<(std::ostream& out, const BadScript& c) { return out << c.script; }
};

class BadKeyScriptTest : public ::testing::TestWithParam<BadScript> {};

TEST_P(BadKeyScriptTest, SaysWhereAndWhatIsWrong) {
  try {
    parseKeyScript(GetParam().script);
    // Reached only when nothing was thrown; without it a script wrongly accepted would pass the
    // test.
    FAIL() << "parsed";
  } catch (const KeyScriptError& error) {
    EXPECT_EQ(std::string(error.what()), GetParam().message);
  }
}

// Lines and columns count from 1, and an escape counts as written: in "ab\"€" the quote, a, b,
// backslash and quote take columns 1 to 5, so the € is at 6. Bytes that cannot be shown appear as
// \x09 or \xFF. A count above 65536 is refused by itself, even one of twenty digits, while a count
// in range can still make too many keys: "ab"*32769 would type 65538. In "Up Right*65536" the
// error points to column 4, at the item that passes the limit, not at the start.
INSTANTIATE_TEST_SUITE_P(
    Scripts, BadKeyScriptTest,
    ::testing::Values(
        BadScript{"Dwn",
                  "line 1, column 1: unknown key 'Dwn' (keys are named like Down, PgDn, F3, "
                  "Ctrl+C, Shift+F1, Num8)"},
        BadScript{"Up\n  F11",
                  "line 2, column 3: unknown key 'F11' (keys are named like Down, "
                  "PgDn, F3, Ctrl+C, Shift+F1, Num8)"},
        BadScript{"0x12345", "line 1, column 1: '0x12345' is not a 16-bit key word"},
        BadScript{"0xZZ", "line 1, column 1: '0xZZ' is not a 16-bit key word"},
        BadScript{"Up \"open", "line 1, column 4: a quoted text is not closed"},
        BadScript{"Down*0", "line 1, column 1: a repeat needs a count of 1 or more, as in Down*5"},
        BadScript{"Down*-3", "line 1, column 1: a repeat needs a count of 1 or more, as in Down*5"},
        BadScript{"\"é\"",
                  "line 1, column 2: no key types the character é (U+00E9; only printable "
                  "ASCII can be typed)"},
        BadScript{"Up\n\"ab\\\"€\"*2",
                  "line 2, column 6: no key types the character € (U+20AC; only printable "
                  "ASCII can be typed)"},
        BadScript{"Down \"a\tb\"",
                  "line 1, column 8: no key types the character \\x09 (U+0009; only printable "
                  "ASCII can be typed)"},
        BadScript{"\"ab\xC3\"", "line 1, column 4: no key types the byte \\xC3, which is no UTF-8"},
        BadScript{"Up ü",
                  "line 1, column 4: no key types the character ü (U+00FC; only printable "
                  "ASCII can be typed)"},
        BadScript{"Ünknown\xFF",
                  "line 1, column 1: unknown key 'Ünknown\\xFF' (keys are named like Down, "
                  "PgDn, F3, Ctrl+C, Shift+F1, Num8)"},
        BadScript{"Up*x",
                  "line 1, column 1: unknown key 'Up*x' (keys are named like Down, PgDn, "
                  "F3, Ctrl+C, Shift+F1, Num8)"},
        BadScript{std::string("Up\0Down", 7),
                  "line 1, column 1: unknown key 'Up\\x00Down' (keys are named like Down, PgDn, "
                  "F3, Ctrl+C, Shift+F1, Num8)"},
        BadScript{"Right*65537",
                  "line 1, column 1: the repeat count 65537 is out of range (at most "
                  "65536)"},
        BadScript{"Right*99999999999999999999",
                  "line 1, column 1: the repeat count "
                  "99999999999999999999 is out of range (at most "
                  "65536)"},
        BadScript{"\"ab\"*32769", "line 1, column 1: the script types more than 65536 keys"},
        BadScript{"Up Right*65536", "line 1, column 4: the script types more than 65536 keys"}),
    [](const auto& test) { return "case" + std::to_string(test.index); });

TEST(KeyScript, TypesUpToTheLimitAndNoMore) {
  // The limit itself is allowed, and it counts keys rather than repeats: two characters 32768
  // times also make 65536.
  EXPECT_EQ(parseKeyScript("Right*65536").size(), kMaxScriptKeys);
  EXPECT_EQ(parseKeyScript("\"ab\"*32768").size(), kMaxScriptKeys);
}

}  // namespace
