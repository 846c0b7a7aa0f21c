// The text search, the scan order and the bookmark jumps, from states set directly.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "platform/host/machine.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "viewer/commands.h"
#include "viewer/search.h"
#include "viewer/state.h"

namespace {

// Puts `text` into the search field as an accepted F leaves it: upper case, its length kept.
void setSearch(const std::string& text, uint16_t length) {
  uint8_t* slots = fieldSlots(promptFields.searchField.record);
  // At most 63 bytes are copied, and the slots behind the text are not cleared. The cases with an
  // empty text rely on the zero bytes that the field of a new DocumentMachine holds.
  for (size_t k = 0; k < text.size() && k < 63; ++k) slots[k] = static_cast<uint8_t>(text[k]);
  // The length is stored apart from the text, so a case may give one that does not match it, such
  // as 1 for "YQQ".
  viewer.searchLength = length;
}

struct TextCase {
  std::string name;
  std::string line;    // the document's first line, without its line end
  std::string search;  // as the field holds it, upper case
  int length;          // searchLength
  bool found;
  friend std::ostream& operator<<(std::ostream& out, const TextCase& c) { return out << c.name; }
};

class FindTextInLineTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(FindTextInLineTest, ComparesBytesFoldingOnlyLetters) {
  const TextCase& c = GetParam();
  // The second line holds the searched text as well, so a search that ran past the end of the
  // first line would find it and fail the cases that expect nothing.
  DocumentMachine doc(c.line + "\nNEXT LINE HOLDS EVERYTHING INSTALL " + c.search + "\n");
  setSearch(c.search, static_cast<uint16_t>(c.length));
  EXPECT_EQ(findTextInLine(lineStart(0)), c.found);
}

// In "iinstall" the match breaks at the second i and must start again there. In UTF-8 the small
// accented e is C3 A9 and the capital C3 89, 20 hex apart like a and A, so folding more than the
// letters a to z would make them equal. A length of 0 still compares one byte, as 1 does. With
// length 2 the single zero in the middle is not enough, and the pair at the end matches. Strings
// with zero bytes give their size, since a plain literal would end at the first zero.
INSTANTIATE_TEST_SUITE_P(
    Lines, FindTextInLineTest,
    ::testing::Values(
        TextCase{"a longer word holds it", "see INSTALLING here", "INSTALL", 7, true},
        TextCase{"lower case text is folded", "please install it", "INSTALL", 7, true},
        TextCase{"a colour escape breaks it", "in~1estall", "INSTALL", 7, false},
        TextCase{"a partial match starts again behind its first byte", "iinstall", "INSTALL", 7,
                 true},
        TextCase{"the line's end cuts a match short", "the end: inst", "INSTALL", 7, false},
        TextCase{"the line's end is never passed", "", "NEXT", 4, false},
        TextCase{"only a to z are folded", "\u00e9t\u00e9", "\u00c9T\u00c9", 3, false},
        TextCase{"markup is compared as bytes", "a~~b", "A~~B", 4, true},
        TextCase{"a length of one looks at one byte", "xyz", "YQQ", 1, true},
        TextCase{"an empty field looks for a zero byte", "nothing", "", 0, false},
        TextCase{"an empty field finds a zero byte", std::string("a\0b", 3), "", 0, true},
        TextCase{"and as many as searchLength says", std::string("a\0b\0\0", 5), "", 2, true},
        TextCase{"a 63-byte text", std::string(70, 'q'), std::string(63, 'Q'), 63, true}),
    [](const auto& test) { return caseName(test.param.name); });

struct ScanCase {
  std::string name;
  std::string document;
  int16_t startLine;
  // Applies to the start line only; the other lines are searched from their first byte.
  uint16_t startOffset;
  std::string search;
  int16_t line;  // kNotFound: nothing
};

class ScanLinesTest : public ::testing::TestWithParam<ScanCase> {};

TEST_P(ScanLinesTest, StartLineThenBelowThenFromTheTop) {
  const ScanCase& c = GetParam();
  DocumentMachine doc(c.document);
  setSearch(c.search, static_cast<uint16_t>(c.search.size()));
  ScanHit hit = scanLines(c.startLine, c.startOffset, kSearchText);
  EXPECT_EQ(hit.line, c.line);
  // The offset is compared only for a hit.
  if (hit.line != kNotFound) {
    EXPECT_EQ(hit.offset, 0) << "a text shows with the page at column 0";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ScanLinesTest,
    ::testing::Values(
        ScanCase{"the start line from its start position", "xx\nab\nab\n", 1, 0, "AB", 1},
        ScanCase{"the lines below come next", "ab\nxx\nab\n", 1, 0, "AB", 2},
        ScanCase{"then from the top", "ab\nxx\nxx\n", 1, 0, "AB", 0},
        ScanCase{"a hit at byte 0 is passed over from byte 1", "ab\nxx\nab\n", 0, 1, "AB", 2},
        ScanCase{"and found again only by the wrap-around", "ab\nxx\nxx\n", 0, 1, "AB", 0},
        ScanCase{"left of the start position: the same line again", "abxx\nyy\n", 0, 2, "AB", 0},
        ScanCase{"an empty start line yields nothing", "\nab\n", 0, 1, "AB", 1},
        ScanCase{"a start line too short for its offset", "ab\nxab\n", 0, 5, "AB", 1},
        ScanCase{"the last line", "xx\nxx\nlast ab\n", 0, 1, "AB", 2},
        ScanCase{"a start line past the last one scans all", "xx\nab\n", 2, 0, "AB", 1},
        ScanCase{"nothing anywhere", "xx\nyy\n", 0, 1, "AB", kNotFound},
        ScanCase{"an empty document", "", 0, 1, "AB", kNotFound},
        ScanCase{"C from the last line of an empty document", "", 1, 0, "AB", kNotFound}),
    [](const auto& test) { return caseName(test.param.name); });

struct BookmarkCase {
  std::string name;
  std::string document;
  int16_t topLine;
  // Together with the top line this is also where the search begins: a marker exactly there counts
  // as the current one, and the others are tried before it.
  int16_t columnOffset;
  char key;  // the bookmark's character
  int16_t topLineAfter;
  int16_t columnOffsetAfter;
};

class BookmarkTest : public ::testing::TestWithParam<BookmarkCase> {};

TEST_P(BookmarkTest, BringsTheMarkersLineUpFromItsTilde) {
  const BookmarkCase& c = GetParam();
  DocumentMachine doc(c.document);
  setTopLine(c.topLine);
  setColumnOffset(c.columnOffset);
  // A full redraw is asked for even when no marker is found and the view stays as it was.
  EXPECT_EQ(jumpToBookmark(static_cast<uint8_t>(c.key)), PageRefresh::full);
  EXPECT_EQ(topLine(), c.topLineAfter);
  EXPECT_EQ(columnOffset(), c.columnOffsetAfter);
}

std::string linesWith(int count, int markerLine, const std::string& marked) {
  std::string text;
  // The marked line is counted from 0, as top lines are.
  for (int k = 0; k < count; ++k) text += (k == markerLine ? marked : "line") + "\n";
  return text;
}

// In "x~#3yy~#3" the markers open at bytes 1 and 6, so a jump from 1 goes to 6 and one from 6
// wraps to 1. The top line is not clamped: 12 of 20 lines is kept, although they all fit one page.
// In "ab~#~#1cd" the tilde at byte 4 is one marker's character and still opens the marker that is
// found. The offset is an int16_t, so byte 32767 is the last one it can hold; a marker at 32768 is
// passed over and the search goes on to later lines.
INSTANTIATE_TEST_SUITE_P(
    Markers, BookmarkTest,
    ::testing::Values(
        BookmarkCase{"no marker: nothing moves", "a\nb\n", 1, 20, '1', 1, 20},
        BookmarkCase{"a marker opening its line", linesWith(20, 12, "~#3 here"), 0, 0, '3', 12, 0},
        BookmarkCase{"a marker at byte 40", linesWith(20, 12, std::string(40, '.') + "~#3"), 0, 0,
                     '3', 12, 40},
        BookmarkCase{"F10 looks for 0", linesWith(5, 3, "x~#0"), 0, 0, '0', 3, 1},
        BookmarkCase{"the only marker: the page stays", linesWith(20, 12, "~#3 here"), 12, 0, '3',
                     12, 0},
        BookmarkCase{"two lines: from the first to the second", "a\n~#3\nb\n~#3\n", 1, 0, '3', 3,
                     0},
        BookmarkCase{"two lines: from the second back to the first", "a\n~#3\nb\n~#3\n", 3, 0, '3',
                     1, 0},
        BookmarkCase{"one line: from the first to the second", "x~#3yy~#3\n", 0, 1, '3', 0, 6},
        BookmarkCase{"one line: from the second back to the first", "x~#3yy~#3\n", 0, 6, '3', 0, 1},
        BookmarkCase{"a marker whose character is a tilde", "ab~#~#1cd\n", 0, 0, '1', 0, 4},
        BookmarkCase{"another key's marker is passed over", "~#2\n~#3\n", 0, 0, '3', 1, 0},
        BookmarkCase{"a literal tilde is no marker", "~~#3\n", 1, 0, '3', 1, 0},
        BookmarkCase{"beyond byte 32,767 no column offset reaches",
                     "a\n" + std::string(32768, 'x') + "~#3\n", 0, 0, '3', 0, 0},
        BookmarkCase{"byte 32,767 itself is reached", "a\n" + std::string(32767, 'x') + "~#3\n", 0,
                     0, '3', 1, 32767},
        BookmarkCase{"an unreachable marker does not hide a later one",
                     std::string(32768, 'x') + "~#3\nb\n~#3\n", 0, 0, '3', 2, 0}),
    [](const auto& test) { return caseName(test.param.name); });

// C searches from the line below the top row: in an empty document that line has no table
// entry, and nothing past the sentinel may be read for it.
TEST(FindAgain, ReadsNothingPastTheEmptyDocumentsSentinel) {
  DocumentMachine doc("");
  HostMachine& machine = doc.machine();
  Pos title = machine.titleField;
  machine.watch.readFrom = title;
  // The table of an empty document is just the sentinel, one word, so the watched range ends two
  // bytes behind the start of the table.
  machine.watch.readTo = machine.segment.word(title + block::lineTablePos) + 2u;
  // An empty text of length 0 looks for a zero byte.
  setSearch("", 0);
  EXPECT_EQ(findAgain(), PageRefresh::full);
  EXPECT_EQ(topLine(), 0);
  // The message is evaluated only when the check fails, so an empty strayRead is not dereferenced.
  EXPECT_FALSE(machine.watch.strayRead.has_value()) << *machine.watch.strayRead;
}

}  // namespace
