#include "converter/markup_pieces.h"

#include "document/document.h"
#include "document/markup.h"
#include "platform/services.h"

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

// A key's scan reads "~#" with another key's character as "~#" and an ordinary byte; as no
// key's character is a tilde, every scan goes on behind it alike, and one pass serves all ten.
std::vector<KeyMarker> keyMarkers(std::span<const uint8_t> line) {
  std::vector<KeyMarker> found;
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
    } else if (next == kNumberSign && at + 2 < line.size() && functionKeyFor(line[at + 2]) != 0) {
      found.push_back({at, line[at + 2]});
      at += 3;
    } else {
      at += next == kNumberSign ? 2 : 1;
    }
  }
  return found;
}

uint8_t bookmarkCharacter(int functionKey) {
  if (functionKey < 1 || functionKey > 10) return 0;
  return static_cast<uint8_t>(functionKey == 10 ? '0' : '0' + functionKey);
}

int functionKeyFor(uint8_t character) {
  if (character < '0' || character > '9') return 0;
  return character == '0' ? 10 : character - '0';
}
