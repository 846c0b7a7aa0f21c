// The markup of a stored line read on the host exactly as the viewer draws it, piece by
// piece, so that the tools can say what a line shows without running the viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class PieceKind : uint8_t {
  glyph,         // one byte shown as its glyph
  literalTilde,  // "~~": one tilde shown
  plainTilde,    // "~" before anything else, or at the line's end: shown as itself
  colour,        // "~" and two hex digits: the running colour changes
  marker,        // "~#x": a bookmark for x, shown as nothing
  droppedTilde,  // "~" and one hex digit: the tilde is dropped, the digit follows as a glyph
  emptyMarker,   // "~#" at the line's end: shows nothing and marks nothing
};

struct MarkupPiece {
  PieceKind kind;
  size_t at;      // index of its first byte in the line
  size_t length;  // bytes it takes in the line
  uint8_t value;  // glyph: the byte; colour: the attribute; marker: its character
  bool operator==(const MarkupPiece&) const = default;
};

// Cells the piece takes on screen: one or none.
int cellsOf(const MarkupPiece& piece);

// The piece the viewer reads at byte `at` of `line` when a piece begins there.
MarkupPiece markupPieceAt(std::span<const uint8_t> line, size_t at);

// The pieces of `line` (its drawn part: no CR or LF) as the viewer reads them when it starts
// drawing at byte `from`, up to the line's end.
std::vector<MarkupPiece> markupPieces(std::span<const uint8_t> line, size_t from = 0);

// Where the viewer stops drawing a line it starts at byte `from`: the index of the first
// byte that would need a cell beyond the row's 80, or the line's length when all of it fits.
size_t drawnEnd(std::span<const uint8_t> line, size_t from);

// Every marker that a bookmark key finds in `line`, read from its first byte as the keys'
// scans read it, in the order they stand: the tilde's index and the key's character ("1" to
// "9", "0"). One pass finds them for all ten keys.
struct KeyMarker {
  size_t at;
  uint8_t character;
};
std::vector<KeyMarker> keyMarkers(std::span<const uint8_t> line);

// The byte a bookmark key looks for: "1" to "9" for F1 to F9, "0" for F10; 0 for no key.
uint8_t bookmarkCharacter(int functionKey);
// The function key (1 for F1 ... 10 for F10) whose bookmarks are for `character`, or 0.
int functionKeyFor(uint8_t character);
