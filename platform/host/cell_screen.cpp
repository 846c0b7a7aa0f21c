/*
 * Forwards drawing calls to the BIOS model and, after each that may scroll, queues the scroll it
 * made for a terminal to replay.
 */
#include "platform/host/cell_screen.h"

void CellScreen::scrollUp(uint8_t lines, uint8_t attribute, Window window) {
  bios_.scrollUp(lines, attribute, window);
  keepScroll();
}

void CellScreen::scrollDown(uint8_t lines, uint8_t attribute, Window window) {
  bios_.scrollDown(lines, attribute, window);
  keepScroll();
}

void CellScreen::teletype(uint8_t character) {
  bios_.teletype(character);
  keepScroll();
}

void CellScreen::clear(Cell fill) {
  bios_.clear(fill.character, fill.attribute);
  // Scrolls from before the fill moved rows that no longer exist.
  scrolls_.clear();
}

void CellScreen::keepScroll() {
  ScrollRecord scroll = bios_.takeScroll();
  if (scroll.lines == 0) return;
  if (scrolls_.size() == kMaxScrolls) scrolls_.erase(scrolls_.begin());
  scrolls_.push_back(scroll);
}

std::vector<ScrollRecord> CellScreen::takeScrolls() {
  std::vector<ScrollRecord> taken;
  // The swap leaves the queue empty, so no scroll is replayed twice.
  taken.swap(scrolls_);
  return taken;
}
