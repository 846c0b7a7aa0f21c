// The warnings of `mervalo check`: one small document for each, and the clean case.
#include <gtest/gtest.h>

#include <string>

#include "converter/builder.h"
#include "converter/check.h"
#include "platform/key_codes.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "tests/support/runs.h"
#include "viewer/viewer.h"

namespace {

// One expected diagnostic. Line and column count from 1 and refer to the input document, so in
// "price ~5 each" the tilde stands at column 7. The message is matched as a substring, which
// leaves the rest of the wording free to change.
struct Found {
  int line;
  int column;
  std::string message;  // a part of the warning
};

// One row of either table below. The warnings must stand in the order in which the checker reports
// them, because they are compared index by index. An empty list claims only that the half of the
// diagnostics which that table looks at is empty.
struct CheckCase {
  std::string name;
  std::string document;  // UTF-8, as a user writes it
  std::vector<Found> warnings;
  // GoogleTest finds this operator through the argument's type and prints a failing case by its
  // name; without it the parameter would be dumped as raw bytes.
  friend std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }
};

// Runs the two stages in the order they depend on each other: the conversion yields the stored
// text and fills the TextConversion, and the check needs both, since it reports positions in the
// input and not in the stored bytes.
std::vector<Diagnostic> warningsFor(const std::string& document, bool transliterate = false) {
  TextConversion conversion;
  std::vector<uint8_t> text =
      convertDocument(bytesOf(document), {.transliterate = transliterate}, &conversion);
  return checkDocument(text, conversion);
}

// Formats the diagnostics one to a line, as the message of a failed assertion, so that a wrong
// count shows what was really found.
std::string listed(const std::vector<Diagnostic>& warnings) {
  std::string out;
  for (const Diagnostic& w : warnings) out += formatDiagnostic("doc", w) + "\n";
  return out;
}

// The notes and the colour runs have a table of their own below.
bool isMarkupWarning(const Diagnostic& d) {
  // Sorts by severity and by wording, so the phrases here must match the checker's messages. If
  // one of them is reworded there, its diagnostic moves from the second table to the first and the
  // counts of both go wrong.
  return d.severity == Severity::warning &&
         d.message.find("colour from whatever was drawn before") == std::string::npos &&
         d.message.find("to the end of the document") == std::string::npos &&
         !d.message.starts_with("because of it");
}

// Works on its own copy of the list and keeps the order of what remains, on which the index by
// index comparison relies.
std::vector<Diagnostic> only(std::vector<Diagnostic> all, bool (*keep)(const Diagnostic&)) {
  std::erase_if(all, [&](const Diagnostic& d) { return !keep(d); });
  return all;
}

class CheckTest : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckTest, WarnsWhereTheProblemIs) {
  const CheckCase& c = GetParam();
  std::vector<Diagnostic> warnings = only(warningsFor(c.document), isMarkupWarning);
  // Has to be an ASSERT: with unequal counts the loop below would index past the end of the
  // shorter list.
  ASSERT_EQ(warnings.size(), c.warnings.size()) << listed(warnings);
  for (size_t k = 0; k < warnings.size(); ++k) {
    EXPECT_EQ(warnings[k].line, c.warnings[k].line) << listed(warnings);
    EXPECT_EQ(warnings[k].column, c.warnings[k].column) << listed(warnings);
    EXPECT_NE(warnings[k].message.find(c.warnings[k].message), std::string::npos)
        << listed(warnings);
  }
}

// Cycles through a to z, so the line holds no tilde, tab or space and its length is the only thing
// that can raise a warning.
std::string longLine(size_t length) {
  std::string line;
  for (size_t k = 0; k < length; ++k) line.push_back(static_cast<char>('a' + k % 26));
  return line;
}

// Several rows stand in pairs around a limit: 1,100 columns pass and 1,101 warn. An escape in view
// takes no cell, so 1,030 letters, ~1f and 70 more still fit, and with 71 the last one, at raw
// column 1,104, is out of reach. A bookmark behind 1,500 letters moves the view 1,500 columns in,
// and with 80 cells in a row column 1,580 is then the last to show. Of two bookmarks for one key,
// the warning stands at the one reached second, which is the first byte's when the text begins
// with a bookmark.
INSTANTIATE_TEST_SUITE_P(
    Warnings, CheckTest,
    ::testing::Values(
        CheckCase{"clean document",
                  "~1fTitle~07\n~~ a tilde, ~ another, ~#1 a bookmark, ~#0 and one for F10\n" +
                      longLine(1100) + "\n",
                  {}},
        CheckCase{"tilde and one hex digit",
                  "fine\nprice ~5 each\n",
                  {{2, 7, "'~5' is no colour escape"}}},
        CheckCase{"tilde and a letter that is a hex digit", "x~ag\n", {{1, 2, "'a' shows"}}},
        CheckCase{
            "tilde at the line's end", "colour ~\n1f follows\n", {{1, 8, "a tilde ends the line"}}},
        CheckCase{"literal tilde at the line's end is fine", "a ~~\n", {}},
        CheckCase{"marker without its character at the line's end",
                  "heading ~#\n",
                  {{1, 9, "marks nothing"}}},
        CheckCase{"bookmark no function key reaches",
                  "one\n~#a heading\n",
                  {{2, 1, "'a', which no function key reaches"}}},
        CheckCase{"two bookmarks for one key",
                  "a ~#3first\nx\ny ~#3second\n",
                  {{3, 3,
                    "bookmark 2 of 2 for F3: from the start, the presses of F3 go to "
                    "lines 1 and 3 in turn"}}},
        CheckCase{"a bookmark at the very first byte is reached last",
                  "~#4first\nx ~#4second\n",
                  {{1, 1,
                    "bookmark 2 of 2 for F4: from the start, the presses of F4 go to "
                    "lines 2 and 1 in turn"}}},
        CheckCase{"two bookmarks for one key in one line",
                  "a ~#2 b ~#2\n",
                  {{1, 9, "go to 1:3 and 1:9 (line:column) in turn"}}},
        CheckCase{"text past the last column Right reaches",
                  longLine(1101) + "\n" + longLine(1100) + "\n",
                  {{1, 1101, "past the last column that Right can reach"}}},
        CheckCase{"Right steps over raw bytes, markup included",
                  "~1f~2f~3f" + longLine(1091) + "\n~1f~2f~3f" + longLine(1092) + "\n",
                  {{2, 1101, "past the last column that Right can reach"}}},
        CheckCase{"markup in view takes no cell",
                  longLine(1030) + "~1f" + longLine(70) + "\n" + longLine(1030) + "~1f" +
                      longLine(71) + "\n",
                  {{2, 1104, "past the last column that Right can reach"}}},
        CheckCase{"markup behind the reach is no text", longLine(1100) + "~1f~#1\n", {}},
        CheckCase{"a bookmark beyond Right's limit reaches further",
                  longLine(1500) + "~#7" + longLine(80) + "\n" + longLine(1581) + "\n",
                  {{2, 1581,
                    "that Right and the bookmarks can reach: the view goes at most "
                    "1,500 columns in"}}},
        CheckCase{"tab, once a line",
                  "a\tb\tc\nno tab\n\td\n",
                  {{1, 2, "not as spaces to the next tab stop (2 tabs in this line)"},
                   {3, 1, "a tab shows as one cell"}}},
        CheckCase{"a character whose glyph is the tab's byte is no tab", "○ ◘ ○\n", {}},
        CheckCase{"foreground equal to the background",
                  "~11hidden ~4Cfine\n",
                  {{1, 1, "'~11': its foreground is its background (blue)"}}},
        CheckCase{"foreground equal to the blinking background's colour",
                  "~C4hidden where it blinks\n",
                  {{1, 1, "'~c4': its foreground (red) is the background that bit 7 leaves"}}}),
    [](const auto& test) { return caseName(test.param.name); });

// The counterpart of the "○ ◘ ○" case: code page 437 draws byte 9 as ○, so the stored byte alone
// cannot tell a tab from that character. Here the input itself holds byte 9, which counts as a
// tab.
TEST(CheckTabs, InCodePage437InputTheTabsByteIsATab) {
  TextConversion conversion;
  std::vector<uint8_t> text =
      convertDocument(bytesOf("ok\n\ta\n"), {.encoding = InputEncoding::cp437}, &conversion);
  std::vector<Diagnostic> warnings = checkDocument(text, conversion);
  ASSERT_EQ(warnings.size(), 1u) << listed(warnings);
  EXPECT_EQ(warnings[0].line * 100 + warnings[0].column, 201);
  EXPECT_EQ(warnings[0].severity, Severity::warning);
}

TEST(CheckColumns, AreTheInputsColumnsAfterTransliteration) {
  std::vector<Diagnostic> warnings = warningsFor("“x” … ~5\n", true);
  // Columns count characters, not UTF-8 bytes: six characters precede the tilde, which gives 7,
  // while its byte offset would give 13 because the quotes and the ellipsis take three bytes each.
  ASSERT_EQ(warnings.size(), 1u) << listed(warnings);
  EXPECT_EQ(warnings[0].column, 7) << "the tilde's column in the input, not in the stored text";
}

// The limit the warning names is the one the viewer keeps: after Right as often as it goes,
// the row's last cell shows the line's column 1,100, and nothing of column 1,101.
TEST(CheckReach, IsWhereTheViewerStops) {
  // Puts A at column 1,100 and B at column 1,101, so that one cell tells whether the view stopped
  // at the limit or went past it.
  std::string line = std::string(1099, '.') + "AB";
  // A key is a 16-bit word with the scan code in the high byte and a zero character below it. The
  // 60 presses have to carry the view 1,020 columns in, since 1,100 less the 80 cells of a row
  // leaves that many to its left.
  DocumentMachine doc(line + "\n", std::vector<uint16_t>(60, kRightScan << 8));
  runViewer();
  EXPECT_EQ(doc.rowText(1), std::string(79, '.') + "A");
  EXPECT_EQ(warningsFor(line + "\n").front().column, 1101);
}

TEST(CheckSize, TellsTheShareOfTheRoom) {
  std::string text = "0123456789\r\n";  // 12 bytes of text, 4 of line table
  SizeUse use = sizeUse(bytesOf(text));
  EXPECT_EQ(use.used, 16u);
  EXPECT_EQ(use.room, documentCapacity());
  // Comparing the position with 0 makes this a test of the beginning of the note; the phrase
  // further on, or missing, fails.
  EXPECT_EQ(
      formatDiagnostic("doc", sizeNote(use)).find("doc: note: text and line table take 16 of the"),
      0u);
}

// The exact complement of isMarkupWarning, so each diagnostic belongs to one of the two tables and
// none escapes both. Notes of whatever kind land here.
bool isNewKind(const Diagnostic& d) {
  return !isMarkupWarning(d);
}

class ReadingTrapTest : public ::testing::TestWithParam<CheckCase> {};

// Does not look at the severity, as the table mixes warnings with notes.
TEST_P(ReadingTrapTest, WarnsOrNotesWhereTheTextReadsOtherwiseThanMeant) {
  const CheckCase& c = GetParam();
  std::vector<Diagnostic> found = only(warningsFor(c.document), isNewKind);
  ASSERT_EQ(found.size(), c.warnings.size()) << listed(found);
  for (size_t k = 0; k < found.size(); ++k) {
    EXPECT_EQ(found[k].line * 1000 + found[k].column,
              c.warnings[k].line * 1000 + c.warnings[k].column)
        << listed(found);
    EXPECT_NE(found[k].message.find(c.warnings[k].message), std::string::npos) << listed(found);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Traps, ReadingTrapTest,
    ::testing::Values(
        CheckCase{"a colour run reached three ways",
                  "~1fTitle\nbody\n~70Grey\nmore grey\n",
                  {{1, 1, "so the viewer fills the whole window in white on blue"},
                   {2, 1, "line 2 takes its colour from whatever was drawn before"},
                   {4, 1, "can show white on blue (~1f)"}}},
        CheckCase{"an escape inside a word",
                  "~07see ~dave/.fooconf and x~1fy\n~07more\n",
                  {{1, 8, "'~da' inside running text is a colour escape"}, {1, 28, "write ~~1f"}}},
        CheckCase{"~25 in prose between spaces: the escape is the cause, then what follows",
                  "The cache holds ~25 entries\n",
                  {{1, 17, "'~25' turns everything after it magenta on green"},
                   {1, 17, "because of it, the colour of line 1 depends on the way"}}},
        CheckCase{"~25 at a line's start is pointed at in its own line",
                  "abc\n~25 entries\nmore\n",
                  {{2, 1, "'~25' turns everything after it magenta on green"},
                   {2, 1, "because of it, the colour of line 1 depends"}}},
        CheckCase{"a stray escape's runs are one warning, with the count and the lines",
                  "one\n\ntwo\n\nthree\n\nfour\n\nfive\n\nsix\n\nseven\nThe cache holds ~87 "
                  "entries\n",
                  {{14, 17, "'~87' turns everything after it light grey on black, blinking"},
                   {14, 17, "the colour of 8 lines from line 1 to line 14 depends"}}},
        CheckCase{"a number run on from the escape's two digits",
                  "~07costs ~100 dollars\n",
                  {{1, 10, "'~10' inside running text is a colour escape"}}},
        CheckCase{"an escape that begins a word is meant", "~07a ~1fTitle~07 ~1e2nd\n", {}},
        CheckCase{"a bookmark at column 9",
                  "The keys~#2\nline\n",
                  {{1, 9, "F2 shows the page from column 9"}}},
        CheckCase{"a bookmark at its line's start", "~#2The keys\nline\n", {}},
        CheckCase{"a coloured first line colours the whole window",
                  "~1f Title~07\nbody\n",
                  {{1, 1,
                    "begins with the colour escape '~1f', so the viewer fills the whole window "
                    "in white on blue at the start and at Home: every blank cell of the page "
                    "shows blue, not the first line only; begin the text with ~07 (~07~1f...) "
                    "to keep the rest of the window in the default colours"}}},
        CheckCase{"the window's fill set back by a leading ~07", "~07~1f Title~07\nbody\n", {}},
        CheckCase{"an escape right behind another is no word", "~07~1fTitle~07\nbody\n", {}},
        CheckCase{"a leading colour on black fills nothing that shows", "~0e Title~07\nbody\n", {}},
        CheckCase{"a bookmark no key reaches is not noted for its column", "ab~#x\n", {}}),
    [](const auto& test) { return caseName(test.param.name); });

TEST(CheckPlain, TakesEveryTildeLiterally) {
  TextConversion conversion;
  std::vector<uint8_t> text =
      convertDocument(bytesOf("holds ~25 entries, ~dave/ and ~~\n"), {.plain = true}, &conversion);
  // Plain input is stored with each tilde doubled, which is the markup's literal tilde, so the two
  // at the end become four. The line feed becomes CR LF.
  EXPECT_EQ(std::string(text.begin(), text.end()), "holds ~~25 entries, ~~dave/ and ~~~~\r\n");
  EXPECT_TRUE(checkDocument(text, conversion).empty());
  EXPECT_EQ(conversion.sourceColumn(0, 9), 9) << "the 2 of 25 stands in input column 9";
}

TEST(CheckPlain, ShowsThePlainTextAsItStands) {
  std::string document = "The cache holds ~25 entries\n";
  auto bytes = bytesOf(document);
  // The same input goes through both modes, so the difference on the screen comes from the plain
  // option alone.
  for (bool plain : {false, true}) {
    TextConversion conversion;
    std::vector<uint8_t> text = convertDocument(bytes, {.plain = plain}, &conversion);
    RunResult run = runOnHost(buildExecutable(text, makeTitleField("T")), {});
    std::string row;
    // Reads 28 cells, one more than the 27 characters of the plain line, to see that a blank
    // follows. As markup, ~25 takes no cell, which leaves 24 characters and four blanks.
    for (int k = 0; k < 28; ++k)
      row.push_back(static_cast<char>(run.screen().cell(1, k).character));
    EXPECT_EQ(row, plain ? "The cache holds ~25 entries " : "The cache holds  entries    ")
        << (plain ? "--plain" : "markup");
  }
}

}  // namespace
