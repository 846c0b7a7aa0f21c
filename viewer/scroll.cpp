// The movement commands. All comparisons are on signed 16-bit values, as the view-state
// words are stored.
#include "document/document.h"
#include "platform/services.h"
#include "viewer/commands.h"
#include "viewer/facts.h"
#include "viewer/state.h"
#include "viewer/viewer.h"

namespace {

int16_t add16(int16_t a, int16_t b) {
  return static_cast<int16_t>(static_cast<uint16_t>(a) + static_cast<uint16_t>(b));
}

// The highest topLine that still fills the window with document lines.
int16_t lastPageTop() {
  return add16(entryCount(), -(kWindowRows + 1));
}

}  // namespace

void clampTopLine() {
  if (topLine() < 0) {
    setTopLine(0);
    return;
  }
  if (entryCount() <= kWindowRows) {
    setTopLine(0);
  } else if (topLine() > lastPageTop()) {
    setTopLine(lastPageTop());
  }
}

PageRefresh scrollLeft() {
  int16_t offset = add16(columnOffset(), -kColumnStep);
  setColumnOffset(offset < 0 ? 0 : offset);
  return PageRefresh::full;
}

// Compared before the step is added: a bookmark may have left columnOffset so far in that
// adding the step would wrap past 32,767.
PageRefresh scrollRight() {
  int16_t offset = columnOffset();
  if (offset > kMaxColumnOffset - kColumnStep) offset = kMaxColumnOffset - kColumnStep;
  setColumnOffset(add16(offset, kColumnStep));
  return PageRefresh::full;
}

PageRefresh goHome() {
  setColumnOffset(0);
  setTopLine(0);
  return PageRefresh::start;
}

PageRefresh goEnd() {
  setColumnOffset(0);
  setTopLine(lastPageTop());
  clampTopLine();
  return PageRefresh::full;
}

PageRefresh pageUp() {
  if (topLine() == 0) return PageRefresh::key;
  setTopLine(add16(topLine(), -kPageStep));
  clampTopLine();
  return PageRefresh::full;
}

PageRefresh pageDown() {
  setTopLine(add16(topLine(), kPageStep));
  clampTopLine();
  return PageRefresh::full;
}

// The text moves up one row and the line below the old page enters at the bottom.
PageRefresh lineDown() {
  if (entryCount() <= kWindowRows || topLine() >= lastPageTop()) return PageRefresh::status;
  setTopLine(add16(topLine(), 1));
  scrollWindowUp(1, viewer.textColor, kTextWindow);
  drawTextRow(kWindowBottom, add16(topLine(), kWindowRows - 1));
  return PageRefresh::status;
}

// The text moves down one row and the line above the old page enters at the top.
PageRefresh lineUp() {
  if (topLine() == 0) return PageRefresh::key;
  setTopLine(add16(topLine(), -1));
  scrollWindowDown(1, viewer.textColor, kTextWindow);
  drawTextRow(kWindowTop, topLine());
  return PageRefresh::status;
}

namespace {

// The length of the longest line, its CR LF not counted; a line may be longer than an
// int16_t holds.
int longestLine() {
  int longest = 0;
  for (int16_t k = 0; k + 1 < entryCount(); ++k) {
    int length = lineStart(static_cast<int16_t>(k + 1)) - lineStart(k) - 2;
    if (length > longest) longest = length;
  }
  return longest;
}

}  // namespace

void placeView(int16_t top, int16_t column) {
  if (top + 1 >= entryCount()) top = lastPageTop() < 0 ? 0 : lastPageTop();
  setTopLine(top);
  setColumnOffset(column >= longestLine() ? 0 : column);
}
