// ANSI art and info files (.ANS, .NFO, .DIZ) read as the PC shows them through its ANSI
// console driver: code page 437 text with ESC [ ... sequences for colours and cursor moves,
// drawn into rows of 80 cells that wrap at the right edge; and the cells written back out as
// document text, or as an ANSI file again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "converter/diagnostic.h"

inline constexpr size_t kArtColumns = 80;

struct ArtCell {
  uint8_t character = ' ';
  uint8_t attribute = 0x07;
  bool operator==(const ArtCell&) const = default;
};
using ArtRow = std::array<ArtCell, kArtColumns>;

struct ArtCanvas {
  // Down to the last row anything was drawn in, or to the height the art declares where the
  // cursor went that far.
  std::vector<ArtRow> rows;
  // What the driver would do that a document cannot show, by line and column of the input.
  std::vector<Diagnostic> warnings;
  // Rows drawn into over the whole drawing, those a clear took away again too: the work it
  // took, which grows with the input and not with how far down the cursor goes.
  size_t rowsDrawn = 0;
};

// Draws `content` (the file's bytes in front of any SAUCE record) as the ANSI driver does:
// SGR colours (bold as the bright foreground, blink as bit 7, reverse, reset), cursor up,
// down, forward, back, to a column or a place, save and restore, clear screen and line;
// CR, LF, backspace and tab; every other byte a glyph. A 0x1A byte ends the text. The canvas
// grows downward as far as the art goes; cursor moves stop at its top and right edges.
// `declaredHeight` (a SAUCE record's rows) keeps blank rows at the art's end that the
// cursor passed over, down to that height.
ArtCanvas renderAnsi(std::span<const uint8_t> content, size_t declaredHeight = 0);

// The canvas as document text in code page 437, every line ended by CR LF: each row one
// line that begins with the escape of its colour and changes colour where its cells do, so
// that every way of reaching a line shows it alike. Blank cells in light grey on black at a
// row's end are left out when every row that keeps all 80 cells ends in that colour, so that
// the window's fill shows the same.
std::vector<uint8_t> canvasDocumentText(const ArtCanvas& canvas);

// The cells of each stored line as the viewer draws it from its first byte with the running
// colour carried down from the first line, at most 80 a line.
std::vector<std::vector<ArtCell>> documentCells(std::span<const uint8_t> text);

struct BlankedGlyph {
  int row;     // from 1
  int column;  // from 1
  uint8_t character;
};

struct AnsiFile {
  std::vector<uint8_t> bytes;
  // Glyphs of the bytes the driver acts on (ESC, CR, LF, backspace, tab, bell, 0x1A) cannot
  // be drawn through it: each is written as a blank in its colour.
  std::vector<BlankedGlyph> blanked;
};

// `rows` (at most 80 cells each) as an ANSI file: SGR colours wherever the colour changes,
// CR LF behind every row shorter than 80 cells (a full row wraps by itself), a reset at the
// end.
AnsiFile ansiFileText(const std::vector<std::vector<ArtCell>>& rows);
