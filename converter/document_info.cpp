/*
 * Derives the reported figures of a stored document from its text and its recorded sizes.
 * describeDocument splits the text into lines once and shares them between the line count, the
 * colours and the longest line, while bookmarkKeys takes the raw text and splits it itself, so it
 * also works alone. Cells, colours and key markers are looked for only in the drawn part of a
 * line.
 */
#include "converter/document_info.h"

#include <algorithm>
#include <array>

#include "converter/executable.h"
#include "converter/markup_pieces.h"
#include "document/document.h"
#include "document/markup.h"
#include "viewer/facts.h"

namespace {

constexpr const char* kColourNames[16] = {"black",     "blue",          "green",       "cyan",
                                          "red",       "magenta",       "brown",       "light grey",
                                          "dark grey", "light blue",    "light green", "light cyan",
                                          "light red", "light magenta", "yellow",      "white"};

size_t cellsOfLine(std::span<const uint8_t> line) {
  size_t cells = 0;
  for (const MarkupPiece& piece : markupPieces(drawnPart(line))) cells += cellsOf(piece);
  return cells;
}

LongestLine longestLine(const std::vector<std::span<const uint8_t>>& lines) {
  LongestLine longest;
  for (size_t k = 0; k < lines.size(); ++k) {
    size_t cells = cellsOfLine(lines[k]);
    if (longest.line != 0 && cells <= longest.cells) continue;
    longest = {static_cast<int>(k + 1), cells, lines[k].size()};
  }
  return longest;
}

std::vector<ColourUse> coloursUsed(const std::vector<std::span<const uint8_t>>& lines) {
  std::vector<ColourUse> colours;
  for (std::span<const uint8_t> line : lines) {
    for (const MarkupPiece& piece : markupPieces(drawnPart(line))) {
      if (piece.kind != PieceKind::colour) continue;
      // Escapes setting 1Fh, 07h, 1Fh give {1Fh, 2}, {07h, 1}: a repeat raises the count and
      // leaves the order alone.
      auto found = std::find_if(colours.begin(), colours.end(),
                                [&](const ColourUse& c) { return c.attribute == piece.value; });
      if (found == colours.end()) {
        colours.push_back({piece.value, 1});
      } else {
        ++found->escapes;
      }
    }
  }
  return colours;
}

// A press from the start scans the first line from kPageScanSkip bytes in, then the lines
// below, then the first line again from its first byte: a marker in the bytes it skips at
// first comes last. `places` are in document order.
std::vector<BookmarkPlace> pressOrder(std::vector<BookmarkPlace> places) {
  // Columns count from 1, so column kPageScanSkip is the last one skipped. If every place is
  // skipped, the rotation changes nothing.
  auto skipped = std::find_if(places.begin(), places.end(), [](const BookmarkPlace& place) {
    return place.line != 1 || place.column > static_cast<int>(kPageScanSkip);
  });
  std::rotate(places.begin(), skipped, places.end());
  return places;
}

}  // namespace

std::vector<BookmarkKey> bookmarkKeys(std::span<const uint8_t> text) {
  std::vector<BookmarkKey> keys;
  if (std::find(text.begin(), text.end(), kTilde) == text.end()) return keys;
  std::vector<std::span<const uint8_t>> lines = storedLines(text);
  std::array<std::vector<BookmarkPlace>, kFunctionKeys> places;  // by function key, from F1
  for (size_t k = 0; k < lines.size(); ++k) {
    for (const KeyMarker& marker : keyMarkers(drawnPart(lines[k]))) {
      // Lines are visited from the top because pressOrder needs document order.
      places[static_cast<size_t>(functionKeyFor(marker.character) - 1)].push_back(
          {static_cast<int>(k + 1), static_cast<int>(marker.at + 1)});
    }
  }
  for (int key = 1; key <= kFunctionKeys; ++key) {
    std::vector<BookmarkPlace>& found = places[static_cast<size_t>(key - 1)];
    if (!found.empty()) keys.push_back({key, pressOrder(std::move(found))});
  }
  return keys;
}

DocumentInfo describeDocument(const StoredDocument& stored) {
  std::vector<std::span<const uint8_t>> lines = storedLines(stored.text);
  DocumentInfo info;
  info.title = titleText(stored.title);
  info.lines = lines.size();
  info.textBytes = stored.text.size();
  // One entry more than lines, for the end sentinel: 3 lines take 8 bytes.
  info.lineTableBytes = 2 * (lines.size() + 1);
  info.viewerBytes = stored.viewerSize;
  info.executableBytes =
      stored.packedSize != 0 ? stored.packedSize : kHeaderSize + stored.imageSize;
  info.unpackedBytes = stored.packedSize == 0 ? 0 : kHeaderSize + stored.imageSize;
  info.roomLeft = roomLeftInSegment(stored.imageSize);
  // Clamped while still signed; a negative room cast to size_t would become huge.
  info.documentRoom = static_cast<size_t>(std::max(0L, roomLeftInSegment(stored.viewerSize)));
  // Replaces the standard figures set above, so it must come after them. The room here counts text
  // alone, without the line table.
  if (isLarge(stored.viewer)) {
    info.large = true;
    info.lineTableBytes = large::entrySize * (lines.size() + 1);
    info.documentRoom = kLargeTextLimit;
    info.roomLeft = static_cast<long>(kLargeTextLimit) - static_cast<long>(stored.text.size());
  }
  // Even a small image gets the whole segment: 20,000 bytes need 65,536, but 100,000 need 100,256
  // with the prefix.
  info.memoryBytes = std::max<size_t>(0x10000, kImageBase + stored.imageSize);
  if (stored.packedMemory != 0) info.memoryBytes = stored.packedMemory;
  info.bookmarks = bookmarkKeys(stored.text);
  info.colours = coloursUsed(lines);
  info.longest = longestLine(lines);
  return info;
}

std::string colourName(uint8_t colour) {
  return kColourNames[colour & 0x0F];
}

std::string attributeDescription(uint8_t attribute) {
  uint8_t foreground = attribute & 0x0F;
  uint8_t background = attribute >> 4;
  std::string text = colourName(foreground) + " on ";
  // Bit 7 is the top bit of the background: 1Eh has background 1 and ends here as "yellow on
  // blue", while 9Eh has 9, named as blinking blue (9 & 7 = 1) and as light blue.
  if (background < 8) return text + colourName(background);
  return text + colourName(background & 0x07) + ", blinking (on " + colourName(background) +
         " with bright backgrounds)";
}

std::string functionKeyName(int functionKey) {
  std::string name(1, 'F');
  name += std::to_string(functionKey);
  return name;
}
