#include "converter/markup_pieces.h"

#include <algorithm>

#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"
#include "viewer/facts.h"

namespace {

// A line held on the host read as the viewer reads it in the segment, where the line's CR
// stands behind its last byte: every position from the line's end on reads as that CR. A
// line of a text too large for the segment may be longer than any Pos reaches.
struct LineBytes {
  using Position = size_t;
  std::span<const uint8_t> line;
  uint8_t operator()(size_t at) const { return at < line.size() ? line[at] : kCR; }
};

// Notes each piece the viewer's reading of a line tells of, from where the one before ended.
class PieceList {
 public:
  PieceList(std::span<const uint8_t> line, size_t from, const uint8_t& textColor)
      : line_(line), start_(from), textColor_(textColor) {}

  // A tilde shown is "~~", two bytes, or a lone "~".
  void glyph(size_t behind, size_t, uint8_t byte) {
    bool literal = behind - start_ == 2;
    add(byte != kTilde ? PieceKind::glyph
        : literal      ? PieceKind::literalTilde
                       : PieceKind::plainTilde,
        behind, byte);
  }
  void colour(size_t behind) { add(PieceKind::colour, behind, textColor_); }
  // "~#" at the line's end marks nothing: the character it would take is the line's end.
  void marker(size_t behind) {
    if (start_ + 2 >= line_.size()) {
      add(PieceKind::emptyMarker, line_.size(), 0);
    } else {
      add(PieceKind::marker, behind, line_[start_ + 2]);
    }
  }
  void droppedTilde(size_t behind) { add(PieceKind::droppedTilde, behind, 0); }

  std::vector<MarkupPiece> pieces;

 private:
  void add(PieceKind kind, size_t behind, uint8_t value) {
    pieces.push_back({kind, start_, behind - start_, value});
    start_ = behind;
  }

  std::span<const uint8_t> line_;
  size_t start_;
  const uint8_t& textColor_;
};

}  // namespace

int cellsOf(const MarkupPiece& piece) {
  switch (piece.kind) {
    case PieceKind::glyph:
    case PieceKind::literalTilde:
    case PieceKind::plainTilde:
      return 1;
    default:
      return 0;
  }
}

std::vector<MarkupPiece> markupPieces(std::span<const uint8_t> line, size_t from) {
  if (from >= line.size()) return {};
  uint8_t textColor = kInitialTextColor;
  PieceList list(line, from, textColor);
  readDrawnLine(LineBytes{line}, from, textColor, line.size(), list);
  return std::move(list.pieces);
}

MarkupPiece markupPieceAt(std::span<const uint8_t> line, size_t at) {
  // No piece takes more than three bytes: the line cut behind them reads the same first piece.
  return markupPieces(line.first(std::min(line.size(), at + 3)), at).front();
}

size_t drawnEnd(std::span<const uint8_t> line, size_t from) {
  int cells = 0;
  for (const MarkupPiece& piece : markupPieces(line, from)) {
    // Pieces without a cell are passed over even when the row is full: 80 letters followed by
    // "~1Fx" stop at index 83, the x.
    if (cellsOf(piece) == 0) continue;
    if (cells == kScreenColumns) return piece.at;
    ++cells;
  }
  return line.size();
}

// A key's scan reads "~#" with another key's character as "~#" and an ordinary byte; as no
// key's character is a tilde, every scan goes on behind it alike, and one pass serves all ten.
std::vector<KeyMarker> keyMarkers(std::span<const uint8_t> line) {
  constexpr size_t kMarkerLength = 3;  // tilde, number sign, character
  auto isKey = [](uint8_t byte) { return functionKeyFor(byte) != 0; };
  std::vector<KeyMarker> found;
  for (size_t at = 0;;) {
    MarkerFound<size_t> search = findMarkerWhere(LineBytes{line}, at, isKey);
    if (!search.found) return found;
    found.push_back({search.after - kMarkerLength, line[search.after - 1]});
    at = search.after;
  }
}

uint8_t bookmarkCharacter(int functionKey) {
  if (functionKey < 1 || functionKey > kFunctionKeys) return 0;
  return bookmarkCharacterOf(static_cast<uint8_t>(kF1Scan + functionKey - 1));
}

int functionKeyFor(uint8_t character) {
  for (int key = 1; key <= kFunctionKeys; ++key) {
    if (bookmarkCharacter(key) == character) return key;
  }
  return 0;
}
