#include "converter/markup_pieces.h"

#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"
#include "viewer/facts.h"

namespace {

uint8_t hexValue(uint8_t digit) {
  return digit <= '9' ? (digit & 0x0F) : ((digit - 7) & 0x0F);
}

// The piece that starts with the tilde at `at`.
MarkupPiece tildePiece(std::span<const uint8_t> line, size_t at) {
  bool hasNext = at + 1 < line.size();
  uint8_t next = hasNext ? line[at + 1] : 0;
  if (hasNext && next == kNumberSign) {
    if (at + 2 >= line.size()) return {PieceKind::emptyMarker, at, 2, 0};
    return {PieceKind::marker, at, 3, line[at + 2]};
  }
  if (hasNext && at + 2 < line.size() && isHexDigit(next) && isHexDigit(line[at + 2])) {
    auto attribute = static_cast<uint8_t>(hexValue(next) << 4 | hexValue(line[at + 2]));
    return {PieceKind::colour, at, 3, attribute};
  }
  if (hasNext && next == kTilde) return {PieceKind::literalTilde, at, 2, kTilde};
  if (hasNext && isHexDigit(next)) return {PieceKind::droppedTilde, at, 1, 0};
  return {PieceKind::plainTilde, at, 1, kTilde};
}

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
  std::vector<MarkupPiece> pieces;
  for (size_t at = from; at < line.size();) {
    MarkupPiece piece =
        line[at] == kTilde ? tildePiece(line, at) : MarkupPiece{PieceKind::glyph, at, 1, line[at]};
    pieces.push_back(piece);
    at += piece.length;
  }
  return pieces;
}

size_t drawnEnd(std::span<const uint8_t> line, size_t from) {
  int cells = 0;
  for (const MarkupPiece& piece : markupPieces(line, from)) {
    if (cellsOf(piece) == 0) continue;
    if (cells == kScreenColumns) return piece.at;
    ++cells;
  }
  return line.size();
}

std::vector<size_t> markersFor(std::span<const uint8_t> line, uint8_t character) {
  std::vector<size_t> found;
  size_t at = 0;
  auto byteAt = [&](size_t k) { return k < line.size() ? line[k] : kCR; };
  while (at < line.size()) {
    if (byteAt(at) != kTilde) {
      ++at;
      continue;
    }
    uint8_t next = byteAt(at + 1);
    if (next == kTilde) {
      at += 2;
    } else if (next == kNumberSign && byteAt(at + 2) == character && at + 2 < line.size()) {
      found.push_back(at);
      at += 3;
    } else {
      // Whatever follows is looked at again as an ordinary byte, a tilde included.
      at += next == kNumberSign ? 2 : 1;
    }
  }
  return found;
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
