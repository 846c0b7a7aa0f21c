// Drawing one row of the text window: the markup, the 80-cell limit and the column offset.
#include <gtest/gtest.h>

#include <string>

#include "document/document.h"
#include "platform/host/screen_text.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Checks which cells the drawing functions write, and in which colour, for a text row, the status
// row, the title and a whole page. A row case gives one line and a column offset; the test draws
// that line on a prepared screen and compares all 80 cells of the row. The running colour in
// viewer.textColor is shared state: a colour escape changes it, it stays changed after the row,
// and drawTitle fills the text window with it. The title and page tests therefore set it before
// they draw.
struct RowCase {
  std::string name;
  std::string line;  // the document's only line, without its line end
  int16_t columnOffset;
  std::string shown;       // the row's cells from column 0, the rest must be blank
  std::string attributes;  // runs, one per shown cell
  // The running colour once the row is drawn, which shows whether an escape was read even where it
  // coloured no cell.
  uint8_t colourAfter;
};

std::string repeat(char c, int n) {
  return std::string(static_cast<size_t>(n), c);
}

class DrawRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(DrawRowTest, DrawsTheLineFromItsOffset) {
  const RowCase& c = GetParam();
  DocumentMachine doc(c.line + "\n");
  HostMachine& m = doc.machine();
  // A count of 0 blanks the whole window. No case expects attribute 55, so a cell that was not
  // drawn can be told from a drawn blank.
  m.screen.scrollUp(0, 0x55, Window{0, 0, 24, 79});  // every cell the row leaves shows 55
  setColumnOffset(c.columnOffset);
  // The screen row and the line number differ, so swapping them would leave row 5 untouched.
  drawTextRow(5, 0);

  // Expands the runs to one byte per cell: "07*2 4E*2 70" gives 07 07 4E 4E 70 for "abcde".
  std::vector<uint8_t> attributes = attributeRuns(c.attributes);
  // An assertion that ends the case, because the loop indexes the attributes by the length of the
  // shown text.
  ASSERT_EQ(attributes.size(), c.shown.size()) << c.name;
  for (int column = 0; column < 80; ++column) {
    const Cell& cell = m.screen.cell(5, column);
    if (column < static_cast<int>(c.shown.size())) {
      EXPECT_EQ(cell.character, static_cast<uint8_t>(c.shown[column]))
          << c.name << " col " << column;
      EXPECT_EQ(cell.attribute, attributes[column]) << c.name << " col " << column;
    } else {
      EXPECT_EQ(cell, (Cell{' ', 0x55})) << c.name << " col " << column << " was drawn";
    }
  }
  EXPECT_EQ(viewer.textColor, c.colourAfter) << c.name;
}

// A tilde with two hex digits sets the colour, and a tilde with a number sign takes the next
// character along as a marker; neither uses a cell. In "~1~2fA" the first escape breaks off after
// its 1, so its tilde is dropped, the 1 is shown, and ~2f is then read afresh and colours the A.
// In "ab~#~#1cd" the marker swallows the second tilde, so "#1cd" remains as text.
INSTANTIATE_TEST_SUITE_P(
    Markup, DrawRowTest,
    ::testing::Values(
        RowCase{"two tildes show one", "~~1f", 0, "~1f", "07*3", 0x07},
        RowCase{"colour escape takes no cell", "~1f", 0, "", "", 0x1F},
        RowCase{"broken escape drops the tilde", "~1g", 0, "1g", "07*2", 0x07},
        RowCase{"plain tilde", "~z", 0, "~z", "07*2", 0x07},
        RowCase{"marker shows nothing", "~#5", 0, "", "", 0x07},
        RowCase{"tilde and number sign alone", "~#", 0, "", "", 0x07},
        RowCase{"broken escape then escape", "~1~2fA", 0, "1A", "07 2F", 0x2F},
        RowCase{"marker whose character is a tilde", "ab~#~#1cd", 0, "ab#1cd", "07*6", 0x07},
        RowCase{"tilde ending the line", "ab~", 0, "ab~", "07*3", 0x07},
        RowCase{"literal tilde then escape", "~~~4eX", 0, "~X", "07 4E", 0x4E},
        RowCase{"colour applies mid-line", "ab~4ecd~70e", 0, "abcde", "07*2 4E*2 70", 0x70},
        RowCase{"tab and control bytes are glyphs", "\t\x01\x1A\x1B\x7F", 0, "\t\x01\x1A\x1B\x7F",
                "07*5", 0x07}),
    [](const auto& test) { return caseName(test.param.name); });

// The limit counts cells, not bytes: "~1f" and 80 letters are 83 bytes and still fill the row.
// Reading stops at the 80th cell, so in the case with Z as that cell ~1f colours it, while the ~4e
// behind it leaves the running colour at 1F.
INSTANTIATE_TEST_SUITE_P(
    Width, DrawRowTest,
    ::testing::Values(
        RowCase{"first 80 of 81 shown", repeat('a', 81), 0, repeat('a', 80), "07*80", 0x07},
        RowCase{"escapes use no cells", "~1f" + repeat('b', 80), 0, repeat('b', 80), "1F*80", 0x1F},
        RowCase{"escape behind the 80th cell is not read", repeat('c', 80) + "~1f", 0,
                repeat('c', 80), "07*80", 0x07},
        RowCase{"escape before the 80th cell applies", repeat('d', 79) + "~1fZ~4e", 0,
                repeat('d', 79) + "Z", "07*79 1F", 0x1F},
        RowCase{"escape with no cell behind still applies", repeat('e', 79) + "Z~1f", 0,
                repeat('e', 79) + "Z", "07*80", 0x07}),
    [](const auto& test) { return caseName(test.param.name); });

// The offset skips raw bytes before any markup is read. "~4e" and 17 letters are the 20 bytes
// skipped, so the colour stays 07. With 19 letters in front, the skip ends just behind the tilde
// and "4eZ" is plain text.
INSTANTIATE_TEST_SUITE_P(
    ColumnOffset, DrawRowTest,
    ::testing::Values(RowCase{"line shorter than the offset", repeat('f', 15), 20, "", "", 0x07},
                      RowCase{"line exactly as long as the offset", repeat('g', 20), 20, "", "",
                              0x07},
                      RowCase{"skipped escape is not applied", "~4e" + repeat('h', 17) + "abc", 20,
                              "abc", "07*3", 0x07},
                      RowCase{"escape split by the offset shows its digits",
                              repeat('i', 19) + "~4eZ", 20, "4eZ", "07*3", 0x07},
                      RowCase{"escape right at the offset applies", repeat('j', 20) + "~4eZ", 20,
                              "Z", "4E", 0x4E},
                      RowCase{"offset counts raw bytes", "~1f~~" + repeat('k', 20) + "xy", 25, "xy",
                              "07*2", 0x07}),
    [](const auto& test) { return caseName(test.param.name); });

struct StatusCase {
  int16_t topLine;
  int16_t columnOffset;
  // Kept as text so that the leading zeros are compared too.
  std::string rowDigits;
  std::string columnDigits;
};

class StatusDigitsTest : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusDigitsTest, ShowsTheValuesPlusOneModuloTheirWidth) {
  const StatusCase& c = GetParam();
  DocumentMachine doc("x\n");
  setTopLine(c.topLine);
  setColumnOffset(c.columnOffset);
  drawStatus();
  auto cells = [&](int from, int count) {
    std::string text;
    for (int column = from; column < from + count; ++column) {
      text += static_cast<char>(doc.screen().cell(24, column).character);
    }
    return text;
  };
  // Counted back from column 79, which is blank: three column digits at 76 to 78, " Col " before
  // them, and four row digits at 67 to 70.
  EXPECT_EQ(cells(67, 4), c.rowDigits);
  EXPECT_EQ(cells(76, 3), c.columnDigits);
}

// The values count from 0 and are shown from 1. 9999 + 1 = 10000 keeps its last four digits, 0000,
// and 1500 + 1 = 1501 keeps its last three, 501.
INSTANTIATE_TEST_SUITE_P(
    Digits, StatusDigitsTest,
    ::testing::Values(StatusCase{0, 0, "0001", "001"}, StatusCase{9, 20, "0010", "021"},
                      StatusCase{9998, 0, "9999", "001"}, StatusCase{9999, 0, "0000", "001"},
                      StatusCase{0, 998, "0001", "999"}, StatusCase{0, 1000, "0001", "001"},
                      StatusCase{0, 1020, "0001", "021"}, StatusCase{0, 1500, "0001", "501"}));

TEST(StatusRow, IsTheTemplateInWhiteOnBlackWithTheCursorAtItsEnd) {
  DocumentMachine doc("x\n");
  drawStatus();
  // The expected arrows are several bytes each in UTF-8 but one cell on the screen, so the row is
  // compared as converted text.
  EXPECT_EQ(screenRowText(doc.screen(), 24),
            "(Esc) to Exit     (T) to Print     ←→ ↑↓ PgUp PgDn Home End    Row 0001 Col 001 ");
  for (int column = 0; column < 80; ++column) {
    EXPECT_EQ(doc.screen().cell(24, column).attribute, 0x0F) << column;
  }
  EXPECT_EQ(doc.screen().cursor().row, 24);
  // The template fills the row to its last cell, and the cursor must rest there and not go on to
  // another row.
  EXPECT_EQ(doc.screen().cursor().column, 79);
}

TEST(TitleRow, ShowsTheFieldAsItStandsAndBlanksTheWindowInTheRunningColour) {
  DocumentMachine doc("x\n");
  viewer.textColor = 0x1E;
  drawTitle();
  for (int column = 0; column < 80; ++column) {
    Cell title = doc.screen().cell(0, column);
    EXPECT_EQ(title.attribute, 0x0F) << column;
    // Compared with the bytes of the title field in the segment, so the row has to be an exact
    // copy.
    EXPECT_EQ(title.character, segmentByte(titleFieldPos() + column)) << column;
    for (int row = 1; row <= 23; ++row) {
      EXPECT_EQ(doc.screen().cell(row, column), (Cell{' ', 0x1E})) << row << "," << column;
    }
    EXPECT_EQ(doc.screen().cell(24, column), Cell{}) << "the status row is left alone";
  }
  // 38 blanks, four letters and 38 more cells make 80: the name stands centred.
  EXPECT_EQ(doc.rowText(0), std::string(38, ' ') + "TEST");
}

TEST(Page, StopsAtTheLastLineAndLeavesTheRowsBelowInTheFillColour) {
  DocumentMachine doc("~1fone\ntwo\n");
  viewer.textColor = 0x1F;
  // drawPage does not touch the rows below the last line, so drawTitle has to fill them first.
  drawTitle();
  drawPage();
  EXPECT_EQ(doc.rowText(1), "one");
  EXPECT_EQ(doc.rowText(2), "two");
  for (int row = 3; row <= 23; ++row) {
    EXPECT_EQ(doc.rowText(row), "") << row;
    EXPECT_EQ(doc.screen().cell(row, 0).attribute, 0x1F) << row;
  }
}

}  // namespace
