// The host's reading of the markup must say what the viewer draws: random lines, drawn by the
// core at random column offsets, against the cells the pieces predict.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "converter/markup_pieces.h"
#include "document/document.h"
#include "document/markup.h"
#include "tests/support/bytes.h"
#include "tests/support/cells.h"
#include "tests/support/document_machine.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Lines made mostly of markup's own bytes, so that every kind of piece and every way two of
// them meet turns up; some run past the 80 cells of a row.
std::string randomLine(std::mt19937& random) {
  static constexpr char kAlphabet[] = "~~~~##1fAg0 x";
  // Both bounds of this distribution are inclusive, so a line has 0 to 120 bytes, and the empty
  // line is among the cases.
  std::uniform_int_distribution<size_t> length(0, 120);
  // The array holds 13 characters and a terminating NUL, so its size is 14 and the last index
  // picked is 12; with minus 1 the NUL could end up in a line.
  std::uniform_int_distribution<size_t> pick(0, sizeof kAlphabet - 2);
  std::string line(length(random), ' ');
  for (char& c : line) c = kAlphabet[pick(random)];
  return line;
}

struct Predicted {
  std::vector<Cell> cells;
  uint8_t colourAfter;
};

// Walks the pieces from the offset on and carries the colour along, so each cell takes the colour
// set last before it. The walk begins with the initial colour whatever the offset is.
Predicted predict(const std::string& line, size_t from) {
  Predicted predicted{{}, kInitialTextColor};
  std::span<const uint8_t> bytes = bytesOf(line);
  size_t end = drawnEnd(bytes, from);
  for (const MarkupPiece& piece : markupPieces(bytes, from)) {
    // Leaving the loop at the first piece at or past the end relies on the pieces coming in order
    // of position.
    if (piece.at >= end) break;
    if (piece.kind == PieceKind::colour) predicted.colourAfter = piece.value;
    if (cellsOf(piece) == 1) predicted.cells.push_back({piece.value, predicted.colourAfter});
  }
  return predicted;
}

TEST(MarkupPieces, PredictTheCellsTheViewerDraws) {
  std::mt19937 random(1302);
  for (int round = 0; round < 400; ++round) {
    std::string line = randomLine(random);
    auto from = static_cast<int16_t>(std::uniform_int_distribution<size_t>(0, 5)(random));
    // An offset beyond the line's end is replaced by 0: a line of 3 bytes with offset 5 is drawn
    // from its start.
    if (static_cast<size_t>(from) > line.size()) from = 0;
    DocumentMachine doc(line + "\n");
    setColumnOffset(from);
    drawTextRow(1, 0);
    Predicted predicted = predict(line, static_cast<size_t>(from));
    for (int column = 0; column < 80; ++column) {
      // Columns past the predicted cells must be blank in colour 0x07, so leftovers to the right
      // of a short line fail too.
      Cell expected = column < static_cast<int>(predicted.cells.size())
                          ? predicted.cells[static_cast<size_t>(column)]
                          : Cell{' ', 0x07};
      ASSERT_EQ(doc.screen().cell(1, column), expected)
          << "line '" << escaped(line) << "' from " << from << ", column " << column;
    }
    // The colour is compared as well as the cells, since a colour change behind the last cell
    // shows in no column.
    ASSERT_EQ(viewer.textColor, predicted.colourAfter) << escaped(line);
  }
}

TEST(MarkupPieces, FindTheMarkersTheBookmarkKeysFind) {
  std::mt19937 random(2611);
  for (int round = 0; round < 400; ++round) {
    std::string line = randomLine(random);
    DocumentMachine doc(line + "\n");
    for (uint8_t character : {uint8_t{'1'}, uint8_t{'0'}}) {
      std::vector<size_t> expected;
      // Each search resumes just behind the marker found before, and the loop ends at the first
      // search that finds none.
      for (Pos at = lineStart(0);;) {
        MarkerSearch search = findMarkerInLine(at, character);
        if (!search.found) break;
        // A marker is taken as three bytes long: one that ends at offset 7 of the line is recorded
        // at 4, the position the host's reading gives.
        expected.push_back(static_cast<size_t>(search.after - 3 - lineStart(0)));
        at = search.after;
      }
      std::vector<size_t> found;
      for (const KeyMarker& marker : keyMarkers(bytesOf(line))) {
        if (marker.character == character) found.push_back(marker.at);
      }
      ASSERT_EQ(found, expected) << escaped(line);
    }
  }
}

TEST(MarkupPieces, NameTheBookmarkKeys) {
  EXPECT_EQ(bookmarkCharacter(1), '1');
  EXPECT_EQ(bookmarkCharacter(10), '0');
  EXPECT_EQ(bookmarkCharacter(11), 0);
  EXPECT_EQ(functionKeyFor('0'), 10);
  EXPECT_EQ(functionKeyFor('9'), 9);
  EXPECT_EQ(functionKeyFor('a'), 0);
}

}  // namespace
