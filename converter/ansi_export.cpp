/*
 * Turns a stored document into the bytes of an ANSI file and a list of what was lost on the way.
 * The text is first reduced to drawn cells and these are encoded; the notes come from the stored
 * text and from the glyphs the encoder blanked, and are sorted by place once all are gathered. A
 * SAUCE record, filled in from the finished text, goes on the end.
 */
#include "converter/ansi_export.h"

#include <algorithm>

#include "converter/ansi_art.h"
#include "converter/document_info.h"
#include "converter/markup_pieces.h"
#include "converter/sauce.h"
#include "text/cp437.h"

namespace {

void noteCutLines(const std::vector<std::span<const uint8_t>>& lines,
                  std::vector<Diagnostic>& notes) {
  for (size_t k = 0; k < lines.size(); ++k) {
    size_t end = drawnEnd(drawnPart(lines[k]), 0);
    if (end == drawnPart(lines[k]).size()) continue;
    notes.push_back({static_cast<int>(k + 1), static_cast<int>(end + 1), Severity::note,
                     "the ANSI file keeps the first 80 cells of a line; from here on it is left "
                     "out"});
  }
}

void noteBookmarks(std::span<const uint8_t> text, std::vector<Diagnostic>& notes) {
  for (const BookmarkKey& key : bookmarkKeys(text)) {
    for (const BookmarkPlace& place : key.places) {
      notes.push_back({place.line, place.column, Severity::note,
                       "an ANSI file has no bookmarks: the one for " +
                           functionKeyName(key.functionKey) + " is left out"});
    }
  }
}

}  // namespace

AnsiExport exportAnsi(const StoredDocument& stored, const std::string& date) {
  AnsiExport result;
  std::vector<std::vector<ArtCell>> rows = documentCells(stored.text);
  AnsiFile file = ansiFileText(rows);
  noteCutLines(storedLines(stored.text), result.notes);
  noteBookmarks(stored.text, result.notes);
  for (const BlankedGlyph& blank : file.blanked) {
    result.notes.push_back({blank.row, blank.column, Severity::note,
                            "the glyph " + cp437GlyphText(blank.character) +
                                " is a byte the ANSI driver acts on instead of drawing it: "
                                "written as a blank"});
  }
  sortByPlace(result.notes);
  // A record the executable carries keeps its title, author, group, date, comments and
  // flags; what describes the file (its size, type and rows) is this file's.
  SauceRecord sauce = stored.sauce.value_or(SauceRecord{});
  // Only without a record: one whose title is empty keeps it empty, while an empty date or font is
  // filled in either way.
  if (!stored.sauce) sauce.title = titleText(stored.title);
  if (sauce.date.empty()) sauce.date = date;
  if (sauce.font.empty()) sauce.font = "IBM VGA";
  sauce.dataType = 1;
  sauce.fileType = 1;
  // Read before the bytes are moved out below and the record is appended, so it counts the ANSI
  // text alone.
  sauce.fileSize = static_cast<uint32_t>(file.bytes.size());
  sauce.width = static_cast<uint16_t>(kArtColumns);
  // 70,000 lines are recorded as 65,535; a plain cast would wrap them to 4,464.
  sauce.height = static_cast<uint16_t>(std::min<size_t>(rows.size(), 0xFFFF));
  // Bit 0 follows the viewer, whatever the record said: flags 0x13 become 0x12 for a viewer
  // without bright backgrounds.
  sauce.flags = static_cast<uint8_t>((sauce.flags & ~0x01) |
                                     (showsBrightBackgrounds(stored.viewer) ? 0x01 : 0));
  result.bytes = std::move(file.bytes);
  std::vector<uint8_t> record = sauceBytes(sauce);
  result.bytes.insert(result.bytes.end(), record.begin(), record.end());
  return result;
}
