#include "viewer/search.h"

#include "document/document.h"
#include "platform/key_codes.h"
#include "viewer/commands.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

// Printed over the status row, padded with spaces, with the field behind it.
constexpr uint8_t kSearchPrompt[] = "Enter string:";
constexpr uint8_t kMarkerLength = 3;  // tilde, number sign, character

}  // namespace

uint8_t upperCase(uint8_t byte) {
  return byte >= 'a' && byte <= 'z' ? static_cast<uint8_t>(byte - 0x20) : byte;
}

bool findTextInLine(TextPos pos) {
  const uint8_t* text = fieldSlots(promptFields.searchField.record);
  // Each start in turn: its bytes are compared until one differs, which moves the start on
  // by one byte; a CR among them ends the line, and no later start can fit either.
  for (;; ++pos) {
#ifdef MERVALO_EITHER_LAYOUT
    // A start whose first byte differs fits no better than the next: the starts up to the
    // next byte that may begin the text or end the line go by.
    pos = nextCandidate(pos, text, viewer.searchLength);
#endif
    for (uint16_t k = 0;;) {
      uint8_t byte = textByte(static_cast<TextPos>(pos + k));
      if (byte == kCR) return false;
      if (upperCase(byte) != text[k]) break;
      if (++k >= viewer.searchLength) return true;  // a length of 0 or 1 needs one byte
    }
  }
}

int16_t textTest(TextPos, TextPos from, uint8_t) {
  return findTextInLine(from) ? 0 : kNotFound;
}

int16_t markerTest(TextPos lineFirst, TextPos from, uint8_t x) {
  MarkerSearch marker = findMarkerInLine(from, x);
  auto tilde = static_cast<uint16_t>(marker.after - kMarkerLength - lineFirst);
  return marker.found && tilde <= kFarthestMarker ? static_cast<int16_t>(tilde) : kNotFound;
}

#ifdef MERVALO_LARGE_TEXT
static_assert(decltype(promptFields.searchField)::capacity <= kLongestText);

namespace {

// The line that holds `pos`: the last of lines 0 to `lastLine` that begins at or before it.
int16_t lineHolding(TextPos pos, int16_t lastLine) {
  int16_t low = 0;
  while (low < lastLine) {
    auto middle = static_cast<int16_t>(static_cast<uint16_t>(low + lastLine + 1) >> 1);
    if (lineStart(middle) <= pos) {
      low = middle;
    } else {
      lastLine = static_cast<int16_t>(middle - 1);
    }
  }
  return low;
}

bool holdsCR(TextPos from, TextPos end) {
  for (; from < end; ++from) {
    if (textByte(from) == kCR) return true;
  }
  return false;
}

// The line of the first hit from `from` (a line's first byte or a position in it) up to
// `end` (a line's first byte), or kNotFound: the text is searched through as one, and a hit
// counts where findTextInLine would find it, before the first CR of its line from where the
// scan of that line begins; a CR in front of it makes the rest of its line go by.
int16_t findTextBetween(TextPos from, TextPos end, int16_t lastLine) {
  const uint8_t* text = fieldSlots(promptFields.searchField.record);
  for (;;) {
    TextPos pos = nextTextAt(from, end, text, viewer.searchLength);
    if (pos >= end) return kNotFound;
    int16_t line = lineHolding(pos, lastLine);
    TextPos first = lineStart(line);
    if (!holdsCR(first > from ? first : from, pos)) return line;
    from = lineStart(static_cast<int16_t>(line + 1));
  }
}

// scanLines's order for the search text, over the text as a whole: from `from` (a position
// in the start line, or kLineEnded) to the text's end, then from the text's start to the end
// of the start line.
ScanHit scanText(int16_t startLine, TextPos from, int16_t lastLine) {
  int16_t line = startLine <= lastLine ? startLine : lastLine;
  TextPos next = lineStart(static_cast<int16_t>(line + 1));
  if (from == kLineEnded) from = next;
  int16_t hit = findTextBetween(from, lineStart(static_cast<int16_t>(lastLine + 1)), lastLine);
  if (hit == kNotFound) hit = findTextBetween(lineStart(0), next, lastLine);
  return {hit, 0};
}

}  // namespace
#endif

ScanHit scanLines(int16_t startLine, uint16_t startOffset, uint8_t target) {
  auto lastLine = static_cast<int16_t>(entryCount() - 2);
  int16_t line = startLine;
  // A start line past the last one has no table entry to read (C in an empty document):
  // entry 0, which every document has, stands in for it, unscanned.
  TextPos first = lineStart(line <= lastLine ? line : 0);
  TextPos from = line <= lastLine ? stepIntoLine(first, startOffset) : kLineEnded;
#ifdef MERVALO_LARGE_TEXT
  if (target == kSearchText) return scanText(line, from, lastLine);
#endif
  // The rest of the start line, then every document line once from its first byte, the
  // start line last: below it first, then from the top. A start line past the last line
  // makes the second part begin at the top.
  for (auto count = static_cast<int16_t>(lastLine + 2); count > 0; --count) {
    if (from != kLineEnded) {
      int16_t offset =
          target == kSearchText ? textTest(first, from, target) : markerTest(first, from, target);
      if (offset != kNotFound) return {line, offset};
    }
    line = line < lastLine ? static_cast<int16_t>(line + 1) : 0;
    first = from = lineStart(line);
  }
  return {kNotFound, 0};
}

namespace {

// The line found goes to row 1, unclamped, so a hit near the end shows blank rows below it.
PageRefresh scanAndShow(int16_t startLine, uint16_t startOffset, uint8_t target) {
  ScanHit hit = scanLines(startLine, startOffset, target);
  if (hit.line != kNotFound) {
    setTopLine(hit.line);
    setColumnOffset(hit.offset);
  }
  return PageRefresh::full;
}

// F and the bookmarks scan the top line from behind the page's first column.
PageRefresh scanFromPage(uint8_t target) {
  return scanAndShow(topLine(), static_cast<uint16_t>(columnOffset() + kPageScanSkip), target);
}

}  // namespace

PageRefresh findText() {
  uint8_t* field = promptFields.searchField.record;
  uint16_t key = promptOnStatusRow(kSearchPrompt, kSearchFieldColumn, field);
  uint8_t* slots = fieldSlots(field);
  if (characterOf(key) != kEnterChar || slots[0] == 0) return PageRefresh::full;
  // Kept upper case, so the next F shows the text as it was searched for.
  uint16_t length = 0;
  for (; slots[length] != 0; ++length) slots[length] = upperCase(slots[length]);
  viewer.searchLength = length;
  return scanFromPage(kSearchText);
}

// C begins with the line below the top row, whatever the column offset.
PageRefresh findAgain() {
  return scanAndShow(static_cast<int16_t>(topLine() + 1), 0, kSearchText);
}

PageRefresh jumpToBookmark(uint8_t x) {
  return scanFromPage(x);
}

void setSearchText(const uint8_t* text, uint16_t length) {
  uint8_t* field = promptFields.searchField.record;
  clearField(field);
  uint8_t* slots = fieldSlots(field);
  // The field's capacity as its type gives it, the same as its capacity byte: a bound GCC
  // can see, where it takes the byte for one that lets the loop run past the fields.
  if (length > promptFields.searchField.capacity) length = promptFields.searchField.capacity;
  for (uint16_t k = 0; k < length; ++k) slots[k] = upperCase(text[k]);
  viewer.searchLength = length;
}

int16_t findLineStepping(int16_t line, int8_t step) {
  auto lastLine = static_cast<int16_t>(entryCount() - 2);
  for (; line >= 0 && line <= lastLine; line = static_cast<int16_t>(line + step)) {
    if (findTextInLine(lineStart(line))) return line;
  }
  return kNotFound;
}
