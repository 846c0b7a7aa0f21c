// F, C and F1-F10: the text search, the search again and the bookmark jumps. All three look
// through the document line by line in one scan order and bring the line they find to row 1.
#pragma once

#include <stdint.h>

#include "document/markup.h"

// The prompt's field: the search text stands left-aligned in the field's slots.
inline constexpr uint8_t kSearchFieldColumn = 15;

// Folds "a"-"z" to upper case; every other byte stays as it is.
uint8_t upperCase(uint8_t byte);

// Whether the search text (searchLength bytes of the search field, already upper case)
// stands in the line from `pos` on, before the line's CR. Bytes of the line are upper-cased
// as they are compared; markup is compared as the bytes it is made of.
bool findTextInLine(TextPos pos);

// What a scan looks for: the search text, or, for any other value, the bookmark marker of
// that character (the F keys' bookmarks are "1" to "9" and "0").
inline constexpr uint8_t kSearchText = 0;
inline constexpr int16_t kNotFound = -1;

struct ScanHit {
  int16_t line;    // the line that holds it, or kNotFound
  int16_t offset;  // the column offset the test gave
};

// The scan order: the start line from byte `startOffset` on, the lines below it, then the
// lines from the first one up to and including the start line, each from its first byte.
// The sentinel is never scanned, and a start line that is no document line yields nothing.
// Each line is tested as below for `target`.
ScanHit scanLines(int16_t startLine, uint16_t startOffset, uint8_t target);

// The two tests of a line: where the page must begin to show what they look for, found in
// the line that starts at `lineFirst` from `from` on (as a column offset), or kNotFound. The search
// text shows with the page at column 0; a bookmark marker with the page beginning at its tilde, so
// a marker whose tilde lies beyond byte 32,767 of its line, where no column offset reaches, is no
// jump target.
int16_t textTest(TextPos lineFirst, TextPos from, uint8_t x);
int16_t markerTest(TextPos lineFirst, TextPos from, uint8_t x);

// For a front end's own search commands, which the executable has none of: makes the first
// `length` bytes of `text` (at most the search field's capacity) the search text, as F does
// when it accepts a text, so that F shows it and C finds it again.
void setSearchText(const uint8_t* text, uint16_t length);

// The first line from `line` on, stepping by `step` (1 down, -1 up), that holds the search
// text, in findTextInLine's rule; kNotFound when none does before the document's end (or its
// first line). A start outside the document's lines finds nothing.
int16_t findLineStepping(int16_t line, int8_t step);
