// Key scripts: names, typed text, raw words and repeats become BIOS key words.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/key_script.h"

namespace {

// Runs parseKeyScript on a table of scripts and on a short list of bad ones. A table row pairs a
// script with the words it must give, and the bad list needs a KeyScriptError for each entry. A
// word has the scan code in its high byte and the character in its low byte, which is zero for a
// key that types none: Down is 0x5000, Enter 0x1C0D.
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

// A # drops the rest of its line, so "Up # a comment Down\nEsc" gives two words, but inside quotes
// it is typed as 0x0423.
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
        ScriptCase{"Ctrl+[ Ctrl+H Ctrl+M", {0x1A1B, 0x2308, 0x320D}}));

TEST(KeyScript, RefusesWhatNoKeyGives) {
  for (const char* bad : {"Dwn", "F11", "0x12345", "0xZZ", "\"open", "Down*0", "\"é\"", "Up*x"}) {
    EXPECT_THROW(parseKeyScript(bad), KeyScriptError) << bad;
  }
}

}  // namespace
