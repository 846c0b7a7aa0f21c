// ANSI art as the PC's ANSI driver draws it, the SAUCE record behind it, and the cells
// written as document text and as an ANSI file again.
#include <gtest/gtest.h>

#include <string>

#include "converter/ansi_art.h"
#include "converter/sauce.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"

namespace {

// Character first and count second, the reverse of std::string's own constructor; swapped
// arguments would still compile, since char and size_t convert to each other.
std::string repeat(char c, size_t n) {
  return std::string(n, c);
}

// A row's characters from column 0, up to the blank light grey cells at its end.
std::string rowText(const ArtCanvas& canvas, size_t row) {
  std::string text;
  // A row the canvas does not have reads as empty text, so a test asking for it fails on the
  // comparison instead of indexing past the end.
  if (row >= canvas.rows.size()) return text;
  const ArtRow& cells = canvas.rows[row];
  // Cells equal to a default ArtCell are cut from the right. A space in another colour differs
  // from it and stops the cut, which is why a row cleared in blue still reads as 80 characters.
  size_t end = cells.size();
  while (end > 0 && cells[end - 1] == ArtCell{}) --end;
  for (size_t k = 0; k < end; ++k) text.push_back(static_cast<char>(cells[k].character));
  return text;
}

// The cases are aggregates filled by position, so a field added or moved here shifts the meaning
// of every DrawCase in the table below.
struct DrawCase {
  std::string name;
  std::string ansi;
  size_t row;           // the row looked at
  std::string shown;    // its characters from column 0, the rest blank
  // Each run is a hex attribute with an optional repeat count: "07*2 17*78" stands for 2 cells of
  // 07 and 78 of 17, which together must match the 80 characters in shown.
  std::string colours;  // attribute runs for those characters
  size_t rows;          // rows in the canvas
  // GoogleTest prints a failing parameter through this operator, so the report shows the case's
  // name and not a string full of escape bytes.
  friend std::ostream& operator<<(std::ostream& out, const DrawCase& c) { return out << c.name; }
};

class AnsiDrawTest : public ::testing::TestWithParam<DrawCase> {};

TEST_P(AnsiDrawTest, DrawsAsTheDriverDoes) {
  const DrawCase& c = GetParam();
  ArtCanvas canvas = renderAnsi(bytesOf(c.ansi));
  // The message behind the check is evaluated only when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(canvas.warnings.empty()) << canvas.warnings.front().message;
  EXPECT_EQ(canvas.rows.size(), c.rows);
  // This has to be an ASSERT: the loop below indexes canvas.rows[c.row], and a row that does not
  // exist comes back from rowText as empty text, which ends the test here when shown is not empty.
  ASSERT_EQ(rowText(canvas, c.row), c.shown);
  std::vector<uint8_t> colours = attributeRuns(c.colours);
  // Ties the two columns of the table together: a case whose runs add up to fewer cells than its
  // text fails here and leaves no cell unchecked. Cells behind the text need no look, since
  // rowText cuts none but default ones.
  ASSERT_EQ(colours.size(), c.shown.size());
  for (size_t k = 0; k < colours.size(); ++k) {
    EXPECT_EQ(canvas.rows[c.row][k].attribute, colours[k]) << "column " << k;
  }
}

// ANSI counts red as 1 and blue as 4, the attribute byte the other way round. ESC[1;33;44m: 33 is
// colour 3, red and green, which becomes 6, and bold adds 8 for E; 44 is blue, 1 in the high half,
// hence 1E. With reverse, 32 on 41 becomes red on green, and bold still lifts the foreground: 2C.
// Columns in sequences count from 1: ESC[77G puts A at index 76, the tab from 77 reaches 80, and X
// lands in row 1.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiDrawTest,
    ::testing::Values(
        DrawCase{"CR LF ends a row", "AB\r\nCD", 1, "CD", "07*2", 2},
        DrawCase{"a lone LF starts the next row at its column 0", "AB\nC", 1, "C", "07", 2},
        DrawCase{"colours in ANSI order, bold as bright", "\x1b[1;33;44mX\x1b[32mY", 0, "XY",
                 "1E 1A", 1},
        DrawCase{"blink as bit 7", "\x1b[5;31mX", 0, "X", "84", 1},
        DrawCase{"reset", "\x1b[1;31;42mA\x1b[0mB\x1b[mC", 0, "ABC", "2C 07 07", 1},
        DrawCase{"reverse swaps the colours, bold stays on the foreground", "\x1b[1;7;32;41mX", 0,
                 "X", "2C", 1},
        DrawCase{"bold, blink and reverse off", "\x1b[1;5;7mA\x1b[22;25;27mB", 0, "AB", "F8 07", 1},
        DrawCase{"cursor forward", "A\x1b[3CB\x1b[CC", 0, "A   B C", "07*7", 1},
        DrawCase{"cursor forward stops at the right edge", "\x1b[200CX", 0, repeat(' ', 79) + "X",
                 "07*80", 1},
        DrawCase{"cursor back", "ABC\x1b[2DX\x1b[9DY", 0, "YXC", "07*3", 1},
        DrawCase{"cursor up stops at the top", "A\r\nB\x1b[5AC", 0, "AC", "07*2", 2},
        DrawCase{"cursor down", "A\x1b[2BB", 2, " B", "07*2", 3},
        DrawCase{"to a column", "ABCDE\x1b[2GX", 0, "AXCDE", "07*5", 1},
        DrawCase{"to a place", "\x1b[3;5HX\x1b[1;1fY", 2, "    X", "07*5", 3},
        DrawCase{"save and restore", "A\x1b[sB\r\nC\x1b[uX", 0, "AX", "07*2", 2},
        DrawCase{"clear screen", "AB\r\nCD\x1b[2JE", 0, "E", "07", 1},
        DrawCase{"clear to the row's end in the colour", "ABCD\x1b[2D\x1b[44m\x1b[K", 0,
                 "AB" + repeat(' ', 78), "07*2 17*78", 1},
        DrawCase{"wrap at column 80", repeat('A', 80) + "B", 1, "B", "07", 2},
        DrawCase{"CR LF behind a full row leaves a blank row", repeat('A', 80) + "\r\nB", 2, "B",
                 "07", 3},
        DrawCase{"wrap off keeps the last column", "\x1b[?7l" + repeat('A', 79) + "BC", 0,
                 repeat('A', 79) + "C", "07*80", 1},
        DrawCase{"tab to the next multiple of 8, in the colour", "A\x1b[41m\tB", 0, "A       B",
                 "07 47*8", 1},
        DrawCase{"a tab at the last column with wrap off blanks it and stays",
                 "\x1b[?7l\x1b[80GA\tX", 0, repeat(' ', 79) + "X", "07*80", 1},
        DrawCase{"a tab near the right edge with wrap off stops at the last column",
                 "\x1b[?7l\x1b[76GA\tX", 0, repeat(' ', 75) + "A   X", "07*80", 1},
        DrawCase{"a tab near the right edge with wrap on goes on in the next row", "\x1b[77GA\tX",
                 1, "X", "07", 2},
        DrawCase{"backspace moves back", "AB\bX", 0, "AX", "07*2", 1},
        DrawCase{"other control bytes are glyphs", "\x01\x0c\x7f", 0, "\x01\x0c\x7f", "07*3", 1},
        DrawCase{"0x1A ends the text", "AB\x1a\x1b[31mCD", 0, "AB", "07*2", 1},
        DrawCase{"a tilde is a glyph", "~1f", 0, "~1f", "07*3", 1}),
    [](const auto& test) { return caseName(test.param.name); });

struct WarningCase {
  std::string name;
  std::string ansi;
  int line;
  int column;
  // Looked for inside the warning, so the wording around this part can change without touching the
  // table.
  std::string message;  // a part of it
  friend std::ostream& operator<<(std::ostream& out, const WarningCase& c) { return out << c.name; }
};

class AnsiWarningTest : public ::testing::TestWithParam<WarningCase> {};

TEST_P(AnsiWarningTest, SaysWhatCannotBeShownAndWhere) {
  const WarningCase& c = GetParam();
  ArtCanvas canvas = renderAnsi(bytesOf(c.ansi));
  // Exactly one warning: more would mean a sequence was reported twice or its parameters were
  // taken one by one, and none would make the index 0 below invalid.
  ASSERT_EQ(canvas.warnings.size(), 1u);
  EXPECT_EQ(canvas.warnings[0].line, c.line);
  EXPECT_EQ(canvas.warnings[0].column, c.column);
  EXPECT_NE(canvas.warnings[0].message.find(c.message), std::string::npos)
      << canvas.warnings[0].message;
}

// In the colour pick, 5 and 200 belong to the 38; the 5 must not be taken for blink. The literal
// for ESC without a bracket is split before "7B" because a hex escape takes in all hex digits that
// follow, and 7 and B are both hex digits.
INSTANTIATE_TEST_SUITE_P(
    Sequences, AnsiWarningTest,
    ::testing::Values(WarningCase{"underline", "AB\r\nC\x1b[4mD", 2, 2, "SGR 4 in ESC[4m"},
                      WarningCase{"a 256-colour pick, parameters and all", "\x1b[38;5;200mX", 1, 1,
                                  "SGR 38 in ESC[38;5;200m"},
                      WarningCase{"a sequence the driver does not know", "X\x1b[2L", 1, 2,
                                  "ESC[2L"},
                      WarningCase{"part of the screen cleared", "\x1b[1J", 1, 1, "only ESC[2J"},
                      WarningCase{"a screen mode", "\x1b[?25l", 1, 1, "screen mode"},
                      WarningCase{"ESC without [",
                                  "A\x1b"
                                  "7B",
                                  1, 2, "ESC not followed by '['"},
                      WarningCase{"no final letter", "A\x1b[12;", 1, 2, "no final letter"},
                      WarningCase{"a bell", "\r\n\x07", 2, 1, "bell"}),
    [](const auto& test) { return caseName(test.param.name); });

// Art that moves far down, draws a cell and clears, over and over: each clear forgets the
// one row drawn, and the rows the cursor passed over on its way cost nothing.
TEST(AnsiDraw, ClearsAndFarMovesCostOnlyTheRowsDrawn) {
  std::string art;
  // From row 0, 29,999 down is row 29,999, where X is drawn; the clear empties the canvas and
  // sends the cursor home, so the next pass starts from row 0 again. Storing the rows passed over
  // would cost 30,000 rows a pass, 60 million in all.
  for (int k = 0; k < 2000; ++k) art += "\x1b[29999BX\x1b[2J";
  ArtCanvas canvas = renderAnsi(bytesOf(art + "\x1b[3BY"));
  EXPECT_TRUE(canvas.warnings.empty()) << canvas.warnings.front().message;
  // One row for each of the 2000 passes and one for the Y at the end; the count goes on across
  // clears, though their rows are gone from the canvas.
  EXPECT_EQ(canvas.rowsDrawn, 2001u);
  ASSERT_EQ(canvas.rows.size(), 4u);
  EXPECT_EQ(rowText(canvas, 3), "Y");
  // Rows 0 to 2 were passed by the cursor and not drawn, yet they exist and read as blank because
  // the Y stands below them.
  EXPECT_EQ(rowText(canvas, 0), "");
}

struct HeightCase {
  std::string name;
  std::string ansi;
  // Zero stands for a file with no record, and then no blank rows are kept.
  size_t declared;  // the record's rows
  size_t rows;      // rows in the canvas
  friend std::ostream& operator<<(std::ostream& out, const HeightCase& c) { return out << c.name; }
};

class AnsiHeightTest : public ::testing::TestWithParam<HeightCase> {};

TEST_P(AnsiHeightTest, KeepsBlankRowsAtTheEndDownToTheDeclaredHeight) {
  ArtCanvas canvas = renderAnsi(bytesOf(GetParam().ansi), GetParam().declared);
  EXPECT_EQ(canvas.rows.size(), GetParam().rows);
  EXPECT_EQ(rowText(canvas, 0), "A");
  // Every row below the first must be blank, whether it was kept for the height or drawn with a
  // space.
  for (size_t r = 1; r < canvas.rows.size(); ++r) EXPECT_EQ(rowText(canvas, r), "") << r;
}

// The cases follow one rule: the rows drawn, or, if larger, the smaller of the declared height and
// the line ends passed. Five line ends with 4 declared give 4; two with 48 declared give 2. A wrap
// is no line end, so the full row with 2 declared stays 1. A space drawn in the third row counts
// as drawn and outweighs a height of 1.
INSTANTIATE_TEST_SUITE_P(
    Records, AnsiHeightTest,
    ::testing::Values(HeightCase{"blank rows the line ends passed", "A\r\n\r\n\r\n\r\n\r\n", 4, 4},
                      HeightCase{"no further than the line ends go", "A\r\n\r\n", 48, 2},
                      HeightCase{"a full row wraps into the next", "A" + repeat(' ', 79), 2, 1},
                      HeightCase{"no record, no blank rows", "A\r\n\r\n\r\n", 0, 1},
                      HeightCase{"rows drawn stand below a smaller height", "A\r\n\r\n ", 1, 3},
                      HeightCase{"counted from the last clear", "\r\n\r\n\r\n\x1b[2JA\r\n", 9, 1}),
    [](const auto& test) { return caseName(test.param.name); });

TEST(AnsiDraw, LeftOutSequencesDrawNothing) {
  // The letters must end up side by side: a sequence that is left out moves no cursor, and neither
  // its parameters nor its final letter appear as glyphs.
  ArtCanvas canvas = renderAnsi(bytesOf("A\x1b[4mB\x1b[2LC"));
  EXPECT_EQ(rowText(canvas, 0), "ABC");
}

std::string textOf(const std::vector<uint8_t>& bytes) {
  return {bytes.begin(), bytes.end()};
}

TEST(ArtDocument, EachRowBeginsWithItsColourAndChangesWhereItsCellsDo) {
  ArtCanvas canvas = renderAnsi(bytesOf("\x1b[1;37;44mAB\x1b[0m~C\r\n\r\n\x1b[31mX"));
  // A tilde with two hex digits sets the colour, and a doubled tilde is the character itself. A
  // colour carries over line ends in document text, so the ~07 behind X brings light grey back for
  // the rest of its row. The second row was not drawn and stays empty.
  EXPECT_EQ(textOf(canvasDocumentText(canvas)),
            "~07~1fAB~07~~C\r\n"
            "\r\n"
            "~04X~07\r\n");
}

TEST(ArtDocument, KeepsEveryCellWhenAFullRowEndsInAnotherColour) {
  // Behind such a row the window would be cleared in its colour, so no row leaves its
  // blanks to the fill.
  ArtCanvas canvas = renderAnsi(bytesOf("A\r\n\x1b[44m" + repeat(' ', 80)));
  std::string text = textOf(canvasDocumentText(canvas));
  // The first row spells out its 79 blanks, 1 + 79 = 80 cells, where a canvas with no such full
  // row ends a line behind its last drawn cell.
  EXPECT_EQ(text, "~07A" + repeat(' ', 79) + "\r\n~17" + repeat(' ', 80) + "\r\n");
}

TEST(ArtDocument, DocumentCellsStopAtTheEightiethAndCarryTheColour) {
  // B has no colour mark of its own and takes 1F from the line before. With the 79 c's the second
  // row is full, 1 + 79 = 80, so the d is dropped along with its colour; marks take no column.
  std::string text = "~1fA\r\nB~2e" + repeat('c', 79) + "~4fd\r\n";
  std::vector<std::vector<ArtCell>> rows = documentCells(bytesOf(text));
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (std::vector<ArtCell>{{'A', 0x1F}}));
  ASSERT_EQ(rows[1].size(), 80u);
  EXPECT_EQ(rows[1][0], (ArtCell{'B', 0x1F}));
  EXPECT_EQ(rows[1][79], (ArtCell{'c', 0x2E}));
}

TEST(AnsiFile, WritesTheShortestColourChangesAndWrapsFullRows) {
  std::vector<std::vector<ArtCell>> rows = {
      {{'A', 0x1F}, {'B', 0x1E}, {'C', 0x0E}, {'D', 0x04}, {'E', 0x84}},
      std::vector<ArtCell>(80, ArtCell{'x', 0x07}),
      {},
  };
  // From 1F to 1E only the foreground changes, so 33 is enough; 0E needs just the background, 40.
  // For 04 bold has to go, which is written as a reset and 31, and 84 then adds blink, 5. The row
  // of 80 wraps by itself and gets no CR LF; the one behind it belongs to the empty third row.
  AnsiFile file = ansiFileText(rows);
  EXPECT_EQ(textOf(file.bytes), "\x1b[0;1;44mA\x1b[33mB\x1b[40mC\x1b[0;31mD\x1b[5mE\r\n" +
                                    std::string("\x1b[0m") + repeat('x', 80) + "\r\n\x1b[0m");
  EXPECT_TRUE(file.blanked.empty());
}

TEST(AnsiFile, DrawnAgainGivesTheSameCells) {
  std::vector<std::vector<ArtCell>> rows = {
      {{'A', 0x1F}, {' ', 0x4E}, {0xDB, 0xF2}, {'~', 0x70}},
      std::vector<ArtCell>(80, ArtCell{0xB0, 0x5D}),
      {{'z', 0x09}},
  };
  ArtCanvas canvas = renderAnsi(ansiFileText(rows).bytes);
  // A CR LF written behind the full second row would leave a blank row here and make the count 4.
  ASSERT_EQ(canvas.rows.size(), 3u);
  for (size_t r = 0; r < rows.size(); ++r) {
    // All 80 columns are compared, with default cells expected behind the given ones, so a colour
    // leaking into the rest of a row is caught too.
    for (size_t k = 0; k < kArtColumns; ++k) {
      ArtCell expected = k < rows[r].size() ? rows[r][k] : ArtCell{};
      EXPECT_EQ(canvas.rows[r][k], expected) << "row " << r << " column " << k;
    }
  }
}

TEST(AnsiFile, GlyphsOfBytesTheDriverActsOnBecomeBlanks) {
  // Drawn from a file, 1B would start a sequence and 1A would end the text. A space in their place
  // keeps the columns behind them true.
  AnsiFile file = ansiFileText({{{'a', 0x07}, {0x1B, 0x07}, {0x1A, 0x07}}});
  EXPECT_EQ(textOf(file.bytes), "\x1b[0ma  \r\n\x1b[0m");
  ASSERT_EQ(file.blanked.size(), 2u);
  // Columns of blanked cells count from 1: the 1A is the third cell of its row.
  EXPECT_EQ(file.blanked[1].column, 3);
  EXPECT_EQ(file.blanked[1].character, 0x1A);
}

// Builds a record of 128 bytes by hand, so that reading is tested apart from sauceBytes. The title
// may have at most 35 characters; a longer one makes the unsigned subtraction wrap, and the string
// constructor throws.
std::string sauceRecord(const std::string& title, uint8_t comments, uint8_t flags) {
  std::string record = "SAUCE00" + title + repeat(' ', 35 - title.size()) + "Ann" +
                       repeat(' ', 17) + "Crew" + repeat(' ', 16) + "19940621";
  // The lengths are given because these literals hold zero bytes, at the first of which a plain C
  // string would end. Numbers are little-endian: 50 00 is 80.
  record += std::string("\x10\x00\x00\x00", 4);          // file size 16
  record += std::string("\x01\x01\x50\x00\x02\x00", 6);  // character, ANSI, 80 x 2
  record += std::string(4, '\0');
  record += static_cast<char>(comments);
  record += static_cast<char>(flags);
  record += "IBM VGA" + std::string(15, '\0');
  return record;
}

TEST(Sauce, ReadsTheRecordAndEndsTheContentInFrontOfIt) {
  // The end-of-file byte stands between the art and the record and belongs to neither, so the
  // expected content ends with the CR LF.
  std::string file = "\x1b[31mArt\r\n" + std::string("\x1a") + sauceRecord("My Title", 0, 1);
  SaucedFile split = splitSauce(bytesOf(file));
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(textOf({split.content.begin(), split.content.end()}), "\x1b[31mArt\r\n");
  EXPECT_EQ(split.sauce->title, "My Title");
  EXPECT_EQ(split.sauce->author, "Ann");
  EXPECT_EQ(split.sauce->group, "Crew");
  EXPECT_EQ(sauceDateText(split.sauce->date), "1994-06-21");
  EXPECT_EQ(split.sauce->width, 80);
  EXPECT_EQ(split.sauce->height, 2);
  EXPECT_EQ(split.sauce->font, "IBM VGA");
  EXPECT_TRUE(split.sauce->brightBackgrounds());
}

TEST(Sauce, ReadsTheCommentBlock) {
  // Comment lines have a fixed 64 bytes, 10 + 54 and 6 + 58, with no line end between them; their
  // number comes from the record, here 2. The padding spaces are gone when they are read.
  std::string comments = "COMNT" + ("First line" + repeat(' ', 54)) + ("Second" + repeat(' ', 58));
  std::string file = "Art" + std::string("\x1a") + comments + sauceRecord("T", 2, 0);
  SaucedFile split = splitSauce(bytesOf(file));
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(textOf({split.content.begin(), split.content.end()}), "Art");
  EXPECT_EQ(split.sauce->comments, (std::vector<std::string>{"First line", "Second"}));
  EXPECT_FALSE(split.sauce->brightBackgrounds());
}

TEST(Sauce, AMissingCommentBlockLeavesTheContentWhole) {
  // The record claims 3 comment lines, but no COMNT stands where the block would begin. The record
  // still counts, and no byte of the text is taken for comments.
  std::string file = "Art text" + sauceRecord("T", 3, 0);
  SaucedFile split = splitSauce(bytesOf(file));
  ASSERT_TRUE(split.sauce);
  EXPECT_TRUE(split.sauce->comments.empty());
  EXPECT_EQ(textOf({split.content.begin(), split.content.end()}), "Art text");
}

// A text that is no art ends in "SAUCE00" and 121 bytes more by chance, or by a record that
// no tool put there; only one behind the end-of-file byte was appended to it.
TEST(Sauce, InATextOnlyARecordBehindTheEndOfFileByteIsOne) {
  std::string record = sauceRecord("T", 0, 0);
  std::string comments = "COMNT" + repeat('c', 64);
  struct Case {
    std::string file;
    SaucePlace place;
    size_t content;  // bytes of content, or 0 when the record is no record
  };
  // The first and the last case are the same bytes and differ only in the place asked for. The
  // fourth shows that a comment block does not stand in for the end-of-file byte.
  const Case cases[] = {
      {"Text" + record, SaucePlace::behindEndOfFileMark, 0},
      {"Text\x1a" + record, SaucePlace::behindEndOfFileMark, 4},
      {"Text\x1a" + comments + sauceRecord("T", 1, 0), SaucePlace::behindEndOfFileMark, 4},
      {"Text" + comments + sauceRecord("T", 1, 0), SaucePlace::behindEndOfFileMark, 0},
      {"Text" + record, SaucePlace::endOfArt, 4},
  };
  for (const Case& c : cases) {
    SaucedFile split = splitSauce(bytesOf(c.file), c.place);
    EXPECT_EQ(split.sauce.has_value(), c.content != 0) << c.file.size();
    // When no record is accepted, the content is the whole file, record bytes included.
    EXPECT_EQ(split.content.size(), c.content != 0 ? c.content : c.file.size()) << c.file.size();
  }
}

TEST(Sauce, AFileWithoutOneIsAllContent) {
  // Longer than the 128 bytes of a record, so there is room for one and its absence has to be seen
  // from the bytes.
  std::string file = repeat('x', 200);
  SaucedFile split = splitSauce(bytesOf(file));
  EXPECT_FALSE(split.sauce);
  EXPECT_EQ(split.content.size(), 200u);
}

TEST(Sauce, WrittenRecordReadsBack) {
  SauceRecord record;
  record.title = "Café ☺";
  record.author = "Ann";
  record.date = "20240102";
  record.fileSize = 1234;
  record.width = 80;
  record.height = 25;
  record.flags = 1;
  record.font = "IBM VGA";
  record.comments = {"one", "two"};
  std::vector<uint8_t> bytes = sauceBytes(record);
  // The end-of-file byte, the 5 letters of COMNT, two comment lines of 64 bytes and the record of
  // 128.
  EXPECT_EQ(bytes.size(), 1 + 5 + 2 * 64 + 128u);
  // One byte of content in front shows that the written end-of-file byte and comment block are
  // both split off again.
  std::vector<uint8_t> file = {'x'};
  file.insert(file.end(), bytes.begin(), bytes.end());
  SaucedFile split = splitSauce(file);
  ASSERT_TRUE(split.sauce);
  EXPECT_EQ(split.content.size(), 1u);
  EXPECT_EQ(split.sauce->title, "Café ☺");
  EXPECT_EQ(split.sauce->fileSize, 1234u);
  EXPECT_EQ(split.sauce->height, 25);
  EXPECT_EQ(split.sauce->comments, record.comments);
  EXPECT_TRUE(split.sauce->brightBackgrounds());
}

}  // namespace
